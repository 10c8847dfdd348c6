// Starting and following a game as the launcher does, beside the plainest way to run the
// same program, in the same run, alternating round by round: /bin/true (a program that
// ends at once) started through the game host with GameProcess, beside posix_spawn and
// waitpid of the program itself.
//   - start: how long play keeps the GUI thread in GameProcess::start (the host started,
//     the game started, the host's "started" read), beside posix_spawn returning;
//   - round trip: from the start to the end reported by GameProcess::wait, beside
//     posix_spawn to waitpid.
// Then the game-exit report over game logs of 1 KiB, of 256 KiB (as much as it reads) and
// of 1 GiB: only the log's tail is read, so the last two cost the same.
//
//   launcher_play_bench [ROUNDS]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/core/exit_report.h"
#include "launcher/core/game_process.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Times {
  std::vector<double> start, round_trip;
};

void print(const char* what, const Times& times) {
  std::printf("  %-32s start %7.3f ms   round trip %7.3f ms   (medians)\n", what, median(times.start),
              median(times.round_trip));
}

bool through_the_host(const fs::path& log, Times* times) {
  const Clock::time_point start = Clock::now();
  launcher::GameProcess game(GAME_HOST);
  std::string error;
  if (!game.start("/bin/true", {}, log, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  times->start.push_back(ms_since(start));
  const launcher::GameProcess::ExitStatus end = game.wait();
  times->round_trip.push_back(ms_since(start));
  return end.exit_code == 0 && !end.abnormal;
}

bool plain(Times* times) {
  const Clock::time_point start = Clock::now();
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  times->start.push_back(ms_since(start));
  int status = 0;
  ::waitpid(pid, &status, 0);
  times->round_trip.push_back(ms_since(start));
  return status == 0;
}

// The report's median time over `rounds` calls for a log of `size` bytes.
double report_ms(const fs::path& user, std::uint64_t size, int rounds) {
  const fs::path log = user / "logs" / "BENCH1.log";
  fs::create_directories(log.parent_path());
  {
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
  }
  std::string tail;
  for (int i = 0; tail.size() < std::min<std::uint64_t>(size, 300000); ++i)
    tail += "[varnok] status frame " + std::to_string(i) + "\n";
  tail += "The last word\n";
  fs::resize_file(log, size > tail.size() ? size - tail.size() : 0);  // a sparse start
  std::ofstream(log, std::ios::binary | std::ios::app) << tail;
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const Clock::time_point start = Clock::now();
    const launcher::ExitReport report = launcher::game_exit_report("Bench", 1, false, log, user, 0);
    times.push_back(ms_since(start));
    if (report.message != "Bench could not run. The last word") std::fprintf(stderr, "unexpected report\n");
  }
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const fs::path folder = fs::temp_directory_path() / ("varnok-play-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path log = folder / "game.log";

  Times host, direct;
  for (int i = 0; i < rounds; ++i) {
    if (!through_the_host(log, &host) || !plain(&direct)) {
      std::fprintf(stderr, "a round failed\n");
      return 1;
    }
  }
  std::printf("/bin/true, %d rounds each, alternating:\n", rounds);
  print("through the game host", host);
  print("posix_spawn + waitpid", direct);
  std::printf("  the host's cost: start %+.3f ms, round trip %+.3f ms\n", median(host.start) - median(direct.start),
              median(host.round_trip) - median(direct.round_trip));

  const double tiny = report_ms(folder, 1024, rounds);
  const double tail = report_ms(folder, launcher::kExitReportLogTail, rounds);
  const double large = report_ms(folder, 1ull << 30, rounds);
  std::printf("game-exit report, median of %d: log of 1 KiB %.3f ms, of 256 KiB %.3f ms, of 1 GiB %.3f ms\n", rounds,
              tiny, tail, large);
  fs::remove_all(folder);
  return 0;
}
