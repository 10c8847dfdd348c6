// The folder the launcher looks after, the "home": an unpacked package (sdk/package.toml,
// games built with the builder library) or a source tree (games/*/game.toml, games built
// with CMake).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "installer/package.h"

namespace launcher {

struct HomeGame {
  installer::GameInfo info;
  std::string short_title;       // the game rail's label
  std::filesystem::path exe;     // where the built program is, or would be
};

struct Home {
  std::filesystem::path home;
  std::filesystem::path user;    // the --user-dir folder, else home/user
  bool is_package = false;
  // A source tree sets only root, executable_suffix and games.
  installer::Package package;
  std::vector<HomeGame> games;   // one per package game, in the same order
};

// The home when none is named: the program's folder when it holds a package, or the
// folder holding a macOS application bundle when that one does; else `fallback` when it
// is a folder, else the program's (or the bundle's) folder.
std::filesystem::path find_home(const std::filesystem::path& program_dir, const std::filesystem::path& fallback);

// Loads the package or source tree at `folder`. On failure `*out` is unchanged and
// `error` holds one sentence.
bool load_home(const std::filesystem::path& folder, const std::filesystem::path& user, Home* out,
               std::string* error);

// The game with exactly this id, or null.
const HomeGame* find_game(const Home& home, const std::string& id);

// The build folder a source tree uses by default.
const char* clang_cl_name();

// Whether a file can be written in home/build; on failure a sentence for the user that
// names the folder and the system's reason.
bool check_home_writable(const Home& home, std::string* error);

}  // namespace launcher
