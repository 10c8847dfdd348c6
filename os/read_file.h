// Reading a whole file that may not exist yet.
#pragma once

#include <string>

namespace os {

enum class ReadStatus { kRead, kMissing, kFailed };

// Reads the whole file at the UTF-8 path into *bytes. kMissing when nothing exists at
// the path, the normal state before a first save. Every other failure is kFailed with
// "cannot read " + path + ": " + the reason in *error (when not null), so that a file
// that is there but cannot be read is never taken for an absent one.
ReadStatus read_file_if_present(const std::string& path, std::string* bytes, std::string* error);

}  // namespace os
