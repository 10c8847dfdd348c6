#include "launcher/core/home.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "installer/writable.h"
#include "os/utf8.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

// What a built program's file name ends with on this platform.
#ifdef _WIN32
constexpr const char* kExecutableSuffix = ".exe";
#else
// Empty here, so a source tree's program name is the executable field itself.
constexpr const char* kExecutableSuffix = "";
#endif

struct ShortTitle {
  const char* id;
  const char* title;
};
// Ids that get a shorter rail label; any other game shows its full title.
constexpr ShortTitle kShortTitles[] = {{"GZXE01", "TL1"}, {"GZXE02", "TL2"}};

bool regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool folder_exists(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The entries of a folder in listing order; nothing when it cannot be listed.
std::vector<fs::path> entries_of(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  // A listing that fails at the start gives nothing; one that fails midway keeps the entries read
  // so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  return entries;
}

std::string short_title_of(const installer::GameInfo& info) {
  for (const ShortTitle& entry : kShortTitles)
    if (info.id == entry.id) return entry.title;
  return info.title;
}

std::string string_of(const toml::table& table, const char* key) {
  const toml::node* node = table.get(key);
  // A missing key and a value of another type both give an empty string.
  return node && node->is_string() ? node->as_string()->get() : std::string();
}

// The newest program of the game among the CMake build folders under home/build, or
// where the default build folder would put it.
fs::path source_tree_exe(const fs::path& home, const fs::path& game_dir, const std::string& name) {
  const fs::path inside = fs::path("games") / game_dir.filename() / name;
  std::optional<fs::path> newest;
  fs::file_time_type newest_time = fs::file_time_type::min();
  for (const fs::path& build : entries_of(home / "build")) {
    const fs::path candidate = build / inside;
    if (!regular_file(candidate)) continue;
    std::error_code ec;
    fs::file_time_type time = fs::last_write_time(candidate, ec);
    // A file whose time cannot be read counts as oldest, so it wins only when it is the first
    // program found.
    if (ec) time = fs::file_time_type::min();
    // Only a strictly newer file replaces the pick, so on equal times the earlier one in listing
    // order stays. With build/a and build/b both holding the program, the one written last is
    // started.
    if (!newest || time > newest_time) {
      newest = candidate;
      newest_time = time;
    }
  }
  // With no built copy, the path build/clang-cl/games/<folder>/<program>, which need not exist
  // yet.
  return newest ? *newest : home / "build" / clang_cl_name() / inside;
}

// The games of a source tree, sorted by id. False with the reason when a game.toml does
// not parse or names an id or program that cannot be a path component, or when there
// is no game at all.
bool load_source_tree(const fs::path& home, std::vector<installer::GameInfo>* games, std::string* error) {
  std::vector<installer::GameInfo> found;
  for (const fs::path& entry : entries_of(home / "games")) {
    const fs::path file = entry / "game.toml";
    // Folders without a game.toml are not games and are passed over.
    if (!regular_file(file)) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    toml::table table;
    try {
      // One game.toml that does not parse fails the whole home, naming that file and the parser's
      // description.
      table = toml::parse(text.str());
    } catch (const toml::parse_error& e) {
      *error = os::utf8(file) + ": " + std::string(e.description());
      return false;
    }
    installer::GameInfo info;
    info.dir = entry;
    info.id = string_of(table, "id");
    info.title = string_of(table, "title");
    info.dol_sha1 = string_of(table, "dol_sha1");
    info.executable = string_of(table, "executable");
    // A game.toml that lacks id or executable is skipped without an error.
    if (info.id.empty() || info.executable.empty()) continue;
    // The id names the game's lock file, card folder, art folder and logs.
    if (!installer::check_game(info, file, error)) return false;
    found.push_back(std::move(info));
  }
  if (found.empty()) {
    *error = os::utf8(home) + " has no games (games/*/game.toml)";
    return false;
  }
  // The sort is stable, so games sharing an id keep their listing order.
  std::stable_sort(found.begin(), found.end(),
                   [](const installer::GameInfo& a, const installer::GameInfo& b) { return a.id < b.id; });
  *games = std::move(found);
  return true;
}

}  // namespace

fs::path find_home(const fs::path& program_dir, const fs::path& fallback) {
  if (regular_file(program_dir / "sdk" / "package.toml")) return program_dir;
  fs::path candidate = program_dir;
  const fs::path contents = program_dir.parent_path();
  // Inside a macOS bundle, say /Apps/Varnok.app/Contents/MacOS, the candidate becomes /Apps, the
  // folder holding the bundle.
  if (program_dir.filename() == "MacOS" && contents.filename() == "Contents") {
    candidate = contents.parent_path().parent_path();
    if (regular_file(candidate / "sdk" / "package.toml")) return candidate;
  }
  if (!fallback.empty() && folder_exists(fallback)) return fallback;
  return candidate;
}

bool load_home(const fs::path& folder, const fs::path& user, Home* out, std::string* error) {
  // Built in a local and moved out only at the end, so a failure leaves *out untouched.
  Home home;
  home.home = folder;
  home.user = user.empty() ? folder / "user" : user;
  home.is_package = regular_file(folder / "sdk" / "package.toml");
  std::string reason;
  if (home.is_package) {
    if (!installer::load_package(folder, &home.package, &reason)) {
      if (error) *error = reason;
      return false;
    }
  } else {
    home.package.root = folder;
    if (!load_source_tree(folder, &home.package.games, &reason)) {
      if (error)
        *error = os::utf8(folder) + " is neither an Varnok package nor an Varnok source tree (" + reason + ")";
      return false;
    }
    home.package.executable_suffix = kExecutableSuffix;
  }
  for (const installer::GameInfo& info : home.package.games) {
    const std::string name = info.executable + home.package.executable_suffix;
    HomeGame game{info, short_title_of(info),
                  home.is_package ? folder / name : source_tree_exe(folder, info.dir, name)};
    home.games.push_back(std::move(game));
  }
  *out = std::move(home);
  return true;
}

const HomeGame* find_game(const Home& home, const std::string& id) {
  for (const HomeGame& game : home.games)
    if (game.info.id == id) return &game;
  return nullptr;
}

const char* clang_cl_name() { return "clang-cl"; }

bool check_home_writable(const Home& home, std::string* error) {
  const fs::path build = home.home / "build";
  const fs::path test = build / "write-test";
  std::string reason;
  std::error_code ec;
  fs::create_directories(build, ec);
  if (ec) {
    reason = ec.message();
  } else {
    // Cleared first so that a stale errno is not reported; EACCES is used when the failure set
    // none.
    errno = 0;
    std::FILE* file = os::fopen_utf8(os::utf8(test), "wb");
    bool ok = file && std::fwrite("ok", 1, 2, file) == 2;
    if (file && std::fclose(file) != 0) ok = false;
    if (ok) {
      // A test file that cannot be removed does not make the check fail.
      fs::remove(test, ec);
      return true;
    }
    reason = std::strerror(errno ? errno : EACCES);
  }
  if (error) *error = installer::cannot_write_folder_message(home.home, reason);
  return false;
}

}  // namespace launcher
