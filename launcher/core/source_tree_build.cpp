/*
 * Prepares and interprets a game build from a source tree. find_cmake_tools looks up cmake and
 * ninja on PATH, and search_path_with puts a program's folder in front of PATH. cmake_commands
 * turns a game's program path into a configure command line and a build command line.
 * prepare_main_dol copies the disc's main.dol into the home after matching its SHA-1, and
 * ninja_progress reads the fraction done from a status line.
 */
#include "launcher/core/source_tree_build.h"

#include <unistd.h>

#include <cstdint>
#include <limits>
#include <system_error>

#include "disc/image.h"
#include "disc/sha1.h"
#include "os/atomic_write.h"
#include "os/utf8.h"

namespace launcher {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
// The character between PATH entries on this platform.
constexpr char kListSeparator = ';';
#else
constexpr char kListSeparator = ':';
#endif

// Added to every configure command, whether it starts from a cache or from a preset.
constexpr const char* kGamesOn = "-DVARNOK_BUILD_GAMES=ON";

std::string find_program(const std::string& name, const std::string& search_path) {
  std::size_t start = 0;
  // With "/a:", the entry "/a" is tried first. Then start reaches 3, which yields an empty entry
  // that is skipped, and start 4 ends the loop.
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(kListSeparator, start);
    if (end == std::string::npos) end = search_path.size();
    const std::string folder = search_path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    std::error_code ec;
    // The candidate must be a regular file and executable by this process; the first folder that
    // holds such a file wins.
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return os::utf8(candidate);
  }
  return {};
}

bool regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// "123" at `text` + *at up to the first non-digit; false when there is no digit or
// the number does not fit.
bool read_number(const std::string& text, std::size_t* at, std::uint64_t* number) {
  const std::size_t start = *at;
  *number = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
    *number = *number * 10 + std::uint64_t(text[*at] - '0');
    // Stopping once past 4294967295 keeps the next multiply by ten far from overflowing 64 bits.
    if (*number > std::numeric_limits<std::uint32_t>::max()) return false;
    ++*at;
  }
  return *at > start;
}

}  // namespace

CMakeTools find_cmake_tools(const std::string& search_path) {
  CMakeTools tools;
  tools.cmake = find_program("cmake", search_path);
  if (tools.cmake.empty()) tools.cmake = "cmake";
  tools.make_program = find_program("ninja", search_path);
  return tools;
}

std::string search_path_with(const fs::path& program, const std::string& search_path) {
  // Program "/opt/cmake/bin/cmake" with PATH "/usr/bin" gives "/opt/cmake/bin:/usr/bin"; an empty
  // PATH gives the folder alone.
  std::string path = os::utf8(fs::path(program).parent_path().make_preferred());
  // No separator at the end: an empty entry would stand for the current folder.
  if (!search_path.empty()) path += kListSeparator + search_path;
  return path;
}

CMakeCommands cmake_commands(const fs::path& source, const HomeGame& game, const std::string& cmake,
                             const std::string& make_program) {
  // <build folder>/games/<game folder>/<program>
  CMakeCommands result;
  result.build_folder = game.exe.parent_path().parent_path().parent_path();
  const std::string build = os::utf8(result.build_folder);

  std::vector<std::string> configure;
  if (regular_file(result.build_folder / "CMakeCache.txt")) {
    configure = {cmake, "-S", os::utf8(source), "-B", build, kGamesOn};
  } else {
    // The game program "out/release/games/x/x" gives the build folder "out/release" and the preset
    // "release".
    configure = {cmake, "--preset", os::utf8(result.build_folder.filename()), kGamesOn};
    if (!make_program.empty()) configure.push_back("-DCMAKE_MAKE_PROGRAM=" + make_program);
  }
  result.commands.push_back(std::move(configure));
  result.commands.push_back({cmake, "--build", build, "--target", game.info.executable});
  return result;
}

bool prepare_main_dol(const Home& home, const HomeGame& game, const std::string& image, std::string* error) {
  const auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  disc::Image disc;
  std::string reason;
  if (!disc.open(image, &reason)) return fail(reason);
  std::vector<std::uint8_t> dol;
  if (!disc.read_dol(&dol)) return fail(image + ": cannot read its main.dol");
  const std::string digest = disc::to_hex(disc::sha1(dol.data(), dol.size()));
  if (digest != game.info.dol_sha1)
    return fail(image + ": its main.dol (SHA-1 " + digest + ") is not the supported release of " + game.info.title +
                " (SHA-1 " + game.info.dol_sha1 + ")");
  const fs::path target = home.home / "orig" / game.info.id / "sys" / "main.dol";
  std::error_code ec;
  // Its error is not acted on here: if the folder is still missing, the write below fails and
  // reports the target's path.
  fs::create_directories(target.parent_path(), ec);
  if (!os::write_file_atomically(os::utf8(target), dol.data(), dol.size(), nullptr))
    return fail("cannot write " + os::utf8(target));
  return true;
}

double ninja_progress(const std::string& line) {
  std::size_t at = 1;
  std::uint64_t done = 0, total = 0;
  if (line.empty() || line[0] != '[') return -1;
  // "[3/12] Building" gives 0.25, while "[3/0]", "[3 /12]" and "3/12" give -1.
  if (!read_number(line, &at, &done) || at >= line.size() || line[at] != '/') return -1;
  ++at;
  if (!read_number(line, &at, &total) || at >= line.size() || line[at] != ']' || total == 0) return -1;
  return double(done) / double(total);
}

}  // namespace launcher
