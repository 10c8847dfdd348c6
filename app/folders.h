// Where the program lives.
#pragma once

#include <filesystem>

namespace app {

// The folder that holds the running program file (the package folder); the
// current working folder when the system cannot tell.
std::filesystem::path executable_dir();

// The same folder as executable_dir.
std::filesystem::path home_dir();

}  // namespace app
