// The program folder's write test.
#pragma once

#include <filesystem>
#include <string>

namespace installer {

// True when a file can be written in <root>/build; otherwise false with a message
// for the user that names the folder and the system's reason.
bool check_writable(const std::filesystem::path& root, std::string* error);

// The sentence of a failed write test: the folder with the platform's separators and
// the system's reason without its trailing period or blanks.
std::string cannot_write_folder_message(const std::filesystem::path& root, std::string reason);

}  // namespace installer
