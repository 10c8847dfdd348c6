// Writing a file so that a reader never sees half of it.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// Writes `size` bytes to the file at the UTF-8 path, creating its parent folders:
// the bytes go to "<path>.tmp", are flushed to disk, and the temporary file then
// replaces the target in one rename. On failure the target is left as it was and
// `error` (when not null) receives "cannot write " + path + ": " + the reason.
bool write_file_atomically(const std::string& path, const void* data, std::uint64_t size,
                           std::string* error);

}  // namespace os
