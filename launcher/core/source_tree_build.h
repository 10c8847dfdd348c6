// The rules of building a game of a source tree the way its developers do: the game's
// main.dol put where the tree's build expects it, the CMake commands, and the progress
// that ninja's status lines show.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/home.h"

namespace launcher {

// The programs a source-tree build runs: cmake as found on the search path (else the
// bare name, which then fails to start with the system's reason), and ninja as found
// there, else empty (CMake then picks its make program itself).
struct CMakeTools {
  std::string cmake;
  std::string make_program;
};

// `search_path` is the value of PATH. Empty entries (the current folder) are passed
// over: the build never runs a program from wherever the launcher was started.
CMakeTools find_cmake_tools(const std::string& search_path);

// PATH for a program started by its full path: the program's folder first, in the
// platform's own form, so that the tools installed beside it are found first.
std::string search_path_with(const std::filesystem::path& program, const std::string& search_path);

struct CMakeCommands {
  std::filesystem::path build_folder;
  std::vector<std::vector<std::string>> commands;  // configure, then build; program first
};

// The build folder is the one that holds (or will hold) the game's program, and names
// the configure preset. The configure command always runs: a build folder whose
// CMakeCache.txt is a regular file is configured again in place, any other one from
// its preset.
CMakeCommands cmake_commands(const std::filesystem::path& source, const HomeGame& game, const std::string& cmake,
                             const std::string& make_program);

// Reads the disc's main.dol from `image`, checks it is the release the game wants and
// writes it to <home>/orig/<id>/sys/main.dol. False with one sentence in `error`.
bool prepare_main_dol(const Home& home, const HomeGame& game, const std::string& image, std::string* error);

// The fraction done that a line beginning with ninja's "[n/m]" shows, else -1.
double ninja_progress(const std::string& line);

}  // namespace launcher
