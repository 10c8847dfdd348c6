// The package manifest: sdk/package.toml and each game's game.toml.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace installer {

// One game of a package.
struct GameInfo {
  std::filesystem::path dir;  // sdk/games/<name>
  std::string id;             // the disc's 6-character game id
  std::string title;
  std::string dol_sha1;       // SHA-1 of the supported main.dol, lower-case hex
  std::string executable;     // file name of the built program, without suffix
};

// A loaded package.
struct Package {
  std::filesystem::path root;
  std::filesystem::path sdk_dir;
  std::string version;

  std::string toolchain_url;
  std::string toolchain_sha256;
  std::string toolchain_dir;
  std::string toolchain_cxx;
  std::vector<std::string> toolchain_exclude;

  std::vector<std::string> cxx;
  std::vector<std::string> cxx_flags;
  std::vector<std::string> link_flags;
  std::vector<std::string> libs;
  std::vector<std::string> system_libs;
  std::string executable_suffix;
  std::vector<std::string> common_sources;
  std::vector<std::string> game_sources;
  bool link_group = true;

  std::vector<GameInfo> games;
};

// A disc's game id as a manifest may name it: exactly 6 ASCII letters or digits. Ids
// become parts of paths (build, art, card and log folders), so nothing else is taken.
bool valid_game_id(const std::string& id);

// Reads root/sdk/package.toml and the game.toml of every game it names. On failure
// the caller's package is left as it was and `error` holds one sentence.
bool load_package(const std::filesystem::path& root, Package* package, std::string* error);

// Checks what of a game.toml becomes part of paths: the id (6 ASCII letters or digits)
// and the executable (one file name). False with a sentence that names `file`.
bool check_game(const GameInfo& game, const std::filesystem::path& file, std::string* error);

// The load error followed by the advice for a program started outside its package.
std::string not_a_package_message(const std::string& error);

}  // namespace installer
