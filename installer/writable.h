// The program folder's write test.
#pragma once

#include <filesystem>
#include <string>

namespace installer {

// True when a file can be written in <root>/build; otherwise false with a message
// for the user that names the folder and the system's reason.
bool check_writable(const std::filesystem::path& root, std::string* error);

}  // namespace installer
