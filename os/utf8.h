// Text at the operating system's edge. Inside the system every text, paths included,
// is UTF-8; these are the only places where a text meets the system's own form.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace os {

// The path's text in UTF-8, with the path's own separators.
std::string utf8(const std::filesystem::path& path);

// The path whose text is the given UTF-8; separators stay as written.
std::filesystem::path utf8_path(const std::string& text);

// Opens a file by its UTF-8 path; null on failure. The handle is never inherited
// by child processes.
std::FILE* fopen_utf8(const std::string& path, const char* mode);

// The length of the well-formed UTF-8 sequence that starts at text[at] (1 to 4), or 0
// when the bytes there are no such sequence (a stray byte, an overlong form, a surrogate).
std::size_t utf8_sequence(const std::string& text, std::size_t at);

// True when the whole text is well-formed UTF-8. On Linux a file name is any bytes, and
// one that is not UTF-8 cannot be stored in the system's text files as it is.
bool valid_utf8(const std::string& text);

// The program's arguments in UTF-8, argument 0 included.
std::vector<std::string> utf8_args(int argc, char** argv);

}  // namespace os
