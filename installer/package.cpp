/*
 * Loads a package's manifest (sdk/package.toml) and the game.toml of each game it lists into a
 * Package, checking every name that later becomes part of a path. load_package parses the
 * manifest, fills the toolchain and build settings with defaults for absent source lists, and runs
 * check_manifest. It then parses each game's file and runs check_game and check_executable against
 * the games already accepted. All work goes into a local Package that is moved into the caller's
 * only after every check passes. Each failure gives one line naming the offending file, built by
 * refuse.
 */
#include "installer/package.h"

#include <toml++/toml.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "os/toml_read.h"
#include "os/utf8.h"

namespace installer {
namespace {

// Used only when [build] has no common_sources key at all; a key holding an empty list is kept as
// is and refused below.
constexpr const char* kDefaultCommonSources[] = {"main.cpp",       "arcade.cpp",   "cabinet.cpp",
                                                 "camera_use.cpp", "game_log.cpp", "sdk_hle.cpp"};
constexpr const char* kDefaultGameSources[] = {"patches.cpp", "status.cpp"};

// The whole file is read as bytes and parsed from memory; on an unreadable file or a parse error
// this returns false with the path in the message, and `table` is written only on success.
bool parse_file(const std::filesystem::path& path, toml::table* table, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + os::utf8(path);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    *table = toml::parse(text.str());
  } catch (const toml::parse_error& e) {
    if (error) *error = os::utf8(path) + ": " + std::string(e.description());
    return false;
  }
  return true;
}

using os::toml_key;
using os::toml_strings;

// An absent value becomes "", which the checks below treat as missing.
std::string string_of(const toml::node* node) { return os::toml_string(node).value_or(""); }

// Names from the manifest become parts of paths that the builder deletes and
// renames recursively: they must stay where they are put.
bool plain_component(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

// Example: "lib/x.a" passes, "a/.." fails when its second component "..", from start 2 to end 4,
// is found, and "C:x" fails on the drive-letter test; "..." is a different name and passes.
bool relative_inside(const std::string& text) {
  if (text.empty() || text.front() == '/' || text.front() == '\\') return false;
  if (text.size() >= 2 && text[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
  // `<=` lets the component after the last separator, even an empty one, be checked; after it,
  // start becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

// What the package folder holds besides the games' programs: a game program installed
// under one of these names would replace the builder, the launcher or a folder.
constexpr const char* kPackageNames[] = {"varnok-cli", "Varnok", "sdk",       "ISO",
                                         "private",    "build",  "toolchain", "user"};

// File names are compared as Windows compares them, without regard to case.
std::string lower_ascii(std::string text) {
  // Only A to Z are folded; every other byte, including UTF-8 letters, stays as it is.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Always false, so a check can end with `return refuse(...)`.
bool refuse(std::string* error, const std::filesystem::path& file, const std::string& what) {
  if (error) *error = os::utf8(file) + ": " + what;
  return false;
}

// The game's program must be a file of its own in the package folder.
bool check_executable(const Package& p, const GameInfo& game, const std::filesystem::path& file,
                      std::string* error) {
  // Both the bare name and the name with the suffix are compared: with suffix ".exe", executable
  // "Build" collides with the folder "build".
  const std::string name = lower_ascii(game.executable);
  const std::string program = lower_ascii(game.executable + p.executable_suffix);
  for (const char* own : kPackageNames)
    if (name == lower_ascii(own) || program == lower_ascii(own))
      return refuse(error, file, "executable \"" + game.executable + "\" names the package's own " + own +
                                     ", which a build would replace; give the game a name of its own");
  // p.games holds only the games accepted so far, so each pair is compared once and the later game
  // is the one reported.
  for (const GameInfo& other : p.games)
    if (lower_ascii(other.executable) == name)
      return refuse(error, file, "executable \"" + game.executable + "\" names the same program as game " +
                                     os::utf8(other.dir.filename()) + " (\"" + other.executable +
                                     "\"; names that differ only by case are one file on Windows)");
  return true;
}

bool check_manifest(const Package& p, const std::filesystem::path& file, std::string* error) {
  // The dir is required whenever a url is given: an empty dir is not a plain component.
  if ((!p.toolchain_url.empty() || !p.toolchain_dir.empty()) && !plain_component(p.toolchain_dir))
    return refuse(error, file, "[toolchain] dir must be one folder name (not empty, \".\" or \"..\", "
                               "without a slash or backslash)");
  // cxx is optional; only a given value is checked.
  if (!p.toolchain_cxx.empty() && !relative_inside(p.toolchain_cxx))
    return refuse(error, file, "[toolchain] cxx must be a relative path without \"..\"");
  for (const std::string& lib : p.libs)
    if (!relative_inside(lib))
      return refuse(error, file, "[build] libs entry \"" + lib + "\" must be a relative path without \"..\"");
  return true;
}

}  // namespace

bool valid_game_id(const std::string& id) {
  // Counts bytes, so "GXXE01" passes and any multi-byte character fails; the 0x7F test keeps the
  // locale from accepting non-ASCII bytes as alphanumeric.
  if (id.size() != 6) return false;
  for (unsigned char c : id)
    if (c > 0x7F || !std::isalnum(c)) return false;
  return true;
}

bool check_game(const GameInfo& game, const std::filesystem::path& file, std::string* error) {
  if (!valid_game_id(game.id)) return refuse(error, file, "id must be 6 ASCII letters or digits");
  if (!plain_component(game.executable))
    return refuse(error, file, "executable must be one file name (not empty, \".\" or \"..\", "
                               "without a slash or backslash)");
  return true;
}

bool load_package(const std::filesystem::path& root, Package* package, std::string* error) {
  Package p;
  p.root = root;
  p.sdk_dir = root / "sdk";
  const std::filesystem::path manifest = p.sdk_dir / "package.toml";

  toml::table table;
  if (!parse_file(manifest, &table, error)) return false;

  p.version = string_of(table.get("version"));
  const toml::table* toolchain = os::toml_table(table, "toolchain");
  p.toolchain_url = string_of(toml_key(toolchain, "url"));
  p.toolchain_sha256 = string_of(toml_key(toolchain, "sha256"));
  p.toolchain_dir = string_of(toml_key(toolchain, "dir"));
  p.toolchain_cxx = string_of(toml_key(toolchain, "cxx"));
  p.toolchain_exclude = toml_strings(toml_key(toolchain, "exclude"));

  const toml::table* build = os::toml_table(table, "build");
  p.cxx = toml_strings(toml_key(build, "cxx"));
  p.cxx_flags = toml_strings(toml_key(build, "cxx_flags"));
  p.link_flags = toml_strings(toml_key(build, "link_flags"));
  p.libs = toml_strings(toml_key(build, "libs"));
  p.system_libs = toml_strings(toml_key(build, "system_libs"));
  p.executable_suffix = string_of(toml_key(build, "executable_suffix"));
  // link_group keeps its default of true unless the key holds a flag.
  if (auto group = os::toml_flag(toml_key(build, "link_group"))) p.link_group = *group;
  if (const toml::node* common = toml_key(build, "common_sources")) p.common_sources = toml_strings(common);
  else p.common_sources.assign(std::begin(kDefaultCommonSources), std::end(kDefaultCommonSources));
  if (const toml::node* own = toml_key(build, "game_sources")) p.game_sources = toml_strings(own);
  else p.game_sources.assign(std::begin(kDefaultGameSources), std::end(kDefaultGameSources));

  // Reached only when a source key is present but lists nothing, since absent keys were given
  // defaults.
  if (p.common_sources.empty() || p.game_sources.empty())
    return refuse(error, manifest, "no game sources listed");
  if (!check_manifest(p, manifest, error)) return false;

  // Games are kept in the order the manifest lists them.
  for (const std::string& name : toml_strings(table.get("games"))) {
    if (!plain_component(name))
      return refuse(error, manifest, "games entry \"" + name + "\" must be one folder name (not empty, "
                                     "\".\" or \"..\", without a slash or backslash)");
    GameInfo game;
    game.dir = p.sdk_dir / "games" / name;
    const std::filesystem::path game_file = game.dir / "game.toml";
    toml::table game_table;
    if (!parse_file(game_file, &game_table, error)) return false;
    game.id = string_of(game_table.get("id"));
    game.title = string_of(game_table.get("title"));
    game.dol_sha1 = string_of(game_table.get("dol_sha1"));
    game.executable = string_of(game_table.get("executable"));
    // check_game runs first, so the executable has already been shown to be one plain name before
    // it is compared with the package's names and earlier games.
    if (!check_game(game, game_file, error) || !check_executable(p, game, game_file, error)) return false;
    p.games.push_back(std::move(game));
  }
  // A manifest without games, or with an empty games list, is refused.
  if (p.games.empty()) return refuse(error, manifest, "no games");

  *package = std::move(p);
  return true;
}

std::string not_a_package_message(const std::string& error) {
  return error +
         "\n\nVarnok must be run from its unpacked package folder: unpack the whole Varnok archive "
         "first (on Windows, right-click the zip and choose Extract All), then run Varnok from the "
         "folder it makes.";
}

}  // namespace installer
