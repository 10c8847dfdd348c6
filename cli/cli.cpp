/*
 * Runs the command-line installer: parse_options turns the arguments into Options, then run loads
 * the package beside the executable, checks that its folder is writable, pairs games with disc
 * images, and either builds each game or, when it is already built, records the image it was
 * given. The console reporter writes messages and a percentage line that the next report
 * overwrites, and print_error flushes that output before writing to standard error. Two atomic
 * flags link the signal handler to the build: g_building tells the handler whether to stop a build
 * or end the program, and g_stop is the build's cancel flag.
 */
#include "cli/cli.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/folders.h"
#include "app/images.h"
#include "cli/console_text.h"
#include "installer/build.h"
#include "installer/compiler.h"
#include "installer/images.h"
#include "installer/package.h"
#include "installer/reporter.h"
#include "installer/writable.h"

namespace cli {

const char* const kUsage =
    "usage: varnok-cli [IMAGE...] [--force] [--jobs N] [--cxx COMPILER]\n"
    "                      [--keep-build]\n"
    "\n"
    "Builds the games from your disc images (.iso / .gcm). Without images, it uses\n"
    "the ones the games were built from before, then those in ISO/ and private/.\n"
    "Varnok, the launcher next to it, does the same in a window.";

namespace {

struct Options {
  std::vector<std::string> images;
  std::string cxx;
  bool force = false;
  int jobs = 0;
  bool keep_build = false;
};

// The C library's base-10 conversion, taking the whole argument and 1 to 256 only.
bool parse_jobs(const std::string& text, int* jobs) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // strtol skips leading white space and stops at the first non-digit, so "12abc" leaves end short
  // of the text's end and is refused; "0", "300" and values that overflow long (errno set) are
  // refused too.
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || value < 1 || value > 256) return false;
  *jobs = static_cast<int>(value);
  return true;
}

enum class Parse { Run, Help, Usage, BadJobs };

// Walks the arguments from index 1 and returns at the first help flag, unknown option or bad
// --jobs value, so "--bogus --help" gives Usage while "--help --bogus" gives Help. A --jobs or
// --cxx with nothing after it is not matched and falls to the dash test, giving Usage. Any
// argument that does not start with '-' is an image, an empty one included, and a repeated --jobs
// or --cxx keeps its last value.
Parse parse_options(const std::vector<std::string>& args, Options* options, std::string* bad_jobs) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "-h" || arg == "--help") return Parse::Help;
    if (arg == "--force") {
      options->force = true;
    } else if (arg == "--keep-build") {
      options->keep_build = true;
    } else if (arg == "--jobs" && has_value) {
      if (!parse_jobs(args[++i], &options->jobs)) {
        *bad_jobs = args[i];
        return Parse::BadJobs;
      }
    } else if (arg == "--cxx" && has_value) {
      options->cxx = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Parse::Usage;
    } else {
      options->images.push_back(arg);
    }
  }
  return Parse::Run;
}

// Standard output is buffered when it is redirected, standard error never: what was printed
// before an error must reach the output first.
void print_error(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", console_text(line).c_str());
}

// The games' programs as the closing line names them: the last game of the package first
// ("varnok-tl2 or varnok-tl1"), then "A, B or C" for more.
std::string program_list(const installer::Package& package) {
  // Walking the games backwards and skipping executables already listed names each program once,
  // at the place of its last game: games using a, b, a give "a or b".
  std::vector<std::string> programs;
  for (auto game = package.games.rbegin(); game != package.games.rend(); ++game)
    if (std::find(programs.begin(), programs.end(), game->executable) == programs.end())
      programs.push_back(game->executable);
  std::string list;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (i > 0) list += i + 1 == programs.size() ? " or " : ", ";
    list += programs[i];
  }
  return list;
}

// SIGINT and SIGTERM while a game builds: the build stops its compile jobs, waits for
// them and lets go of its lock before varnok-cli ends. At any other time they end the
// program as usual.
std::atomic<bool> g_building{false};
std::atomic<bool> g_stop{false};

extern "C" void on_stop_signal(int signal) {
  // Outside a build the default action is restored and the signal is raised again; it is blocked
  // while the handler runs, so it is delivered on return and ends the process as that signal
  // normally would. Inside a build only the flag is set.
  if (!g_building.load()) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  g_stop.store(true);
}

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

installer::Reporter console_reporter() {
  installer::Reporter reporter;
  reporter.message = [](const std::string& text) {
    std::printf("\r%s\n", console_text(text).c_str());
    std::fflush(stdout);
  };
  reporter.progress = [](double fraction) {
    // Rounds to the nearest percent and leaves the cursor on the line: 0.424 gives 42.9, which is
    // cut to 42.
    std::printf("\r  %3d%%", static_cast<int>(fraction * 100 + 0.5));
    std::fflush(stdout);
  };
  return reporter;
}

}  // namespace

int run(const std::vector<std::string>& args) {
  Options options;
  std::string bad_jobs;
  switch (parse_options(args, &options, &bad_jobs)) {
    case Parse::Help:
      std::printf("%s\n", kUsage);
      return 0;
    case Parse::Usage:
      std::fprintf(stderr, "%s\n", kUsage);
      return 2;
    case Parse::BadJobs:
      std::fprintf(stderr, "--jobs %s: give a number from 1 to 256\n", bad_jobs.c_str());
      return 2;
    case Parse::Run:
      break;
  }

  installer::Package package;
  std::string error;
  if (!installer::load_package(app::executable_dir(), &package, &error)) {
    print_error(installer::not_a_package_message(error));
    return 1;
  }
  std::printf("Varnok %s installer\n\n", console_text(package.version).c_str());
  std::fflush(stdout);
  if (!installer::check_writable(package.root, &error)) {
    print_error(error);
    return 1;
  }

  const installer::Reporter reporter = console_reporter();
  // Each pair points to one of the package's own GameInfo entries, so a game is reported as
  // skipped by comparing addresses; this is why the loop takes each game by reference.
  const std::vector<installer::ImagePair> pairs = installer::find_images(package, options.images, reporter);
  for (const installer::GameInfo& game : package.games) {
    const bool found = std::any_of(pairs.begin(), pairs.end(),
                                   [&](const installer::ImagePair& pair) { return pair.first == &game; });
    if (!found) std::printf("%s: no disc image found; skipped.\n", console_text(game.title).c_str());
  }
  if (pairs.empty()) {
    std::printf("\nPut your disc images in the ISO folder next to varnok-cli, or drop one on it (see "
                "ISO/README.txt).\n");
    return 1;
  }

  installer::BuildOptions build;
  build.jobs = options.jobs;
  build.keep_build = options.keep_build;
  build.cancel = &g_stop;
  build.cancel_stops_jobs = true;
  catch_stop_signals();
  const std::filesystem::path user = package.root / "user";
  std::string compiler;
  int failures = 0;
  for (const auto& [game, image] : pairs) {
    std::printf("\n%s (%s)\n", console_text(game->title).c_str(), game->id.c_str());
    std::fflush(stdout);
    if (options.force || !installer::is_installed(package, *game)) {
      // The compiler is looked for only before the first game that needs building and is then
      // reused, so a run where every game is already built never looks for one.
      if (compiler.empty() && !installer::find_compiler(package, options.cxx, reporter, &compiler, &error)) {
        print_error(error);
        return 1;
      }
      // g_building is true only around install_game, so a signal between games ends the program at
      // once instead of waiting for the next check of g_stop.
      g_building.store(true);
      const bool built = installer::install_game(package, *game, image, compiler, build, reporter, &error);
      g_building.store(false);
      if (g_stop.load()) {  // the jobs have ended and the lock is free: stop here
        print_error(built ? "\ncancelled" : "\n" + error);
        return 1;
      }
      if (!built) {
        print_error("\n" + error);
        ++failures;
      }
      continue;
    }
    std::printf("Already built by this version (--force rebuilds it).\n");
    // The image given now replaces the remembered one only when the paths differ; a failure to
    // record it is printed but does not count toward the exit code.
    if (app::remembered_image(user, game->id) != image) {
      if (app::remember_image(user, game->id, image, &error))
        std::printf("%s will now use %s\n", console_text(game->title).c_str(), console_text(image).c_str());
      else
        print_error(error);
    }
    std::fflush(stdout);
  }
  if (failures == 0) std::printf("\nDone. Start a game with Varnok, or with %s.\n", console_text(program_list(package)).c_str());
  return failures == 0 ? 0 : 1;
}

}  // namespace cli
