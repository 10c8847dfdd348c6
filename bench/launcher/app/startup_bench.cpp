// Start-up to the first frame: Varnok on the sample package beside a minimal Qt Quick
// program, in alternating runs, on the platform bench::platform_entry() picks (run it
// under xvfb-run for OpenGL, or with QT_QPA_PLATFORM=offscreen). The moment of the first
// frame is the scene graph's own log line, so neither program needs a hook.
//
//   launcher_startup_bench [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> kEnvironment = {bench::platform_entry(),
                                               "QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true"};

// Milliseconds from the start of the program until its first frame; -1 without one.
double first_frame_ms(const std::vector<std::string>& argv) {
  const Clock::time_point start = Clock::now();
  bench::Child child(argv, kEnvironment);
  std::string line;
  while (child.next_line(&line))
    // "Frame rendered with 'basic' renderloop" offscreen, "frame rendered in" from the
    // threaded loop under X.
    if (line.find("rame rendered") != std::string::npos)
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  char user_template[] = "/tmp/varnok-startup-XXXXXX";
  if (!::mkdtemp(user_template)) return 1;
  const std::vector<std::string> launcher = {VARNOK_PROGRAM, "--user-dir", user_template};
  const std::vector<std::string> minimal = {MINIMAL_QUICK};

  first_frame_ms(launcher);  // warm the file cache for both
  first_frame_ms(minimal);
  std::vector<double> launcher_ms, minimal_ms;
  for (int run = 0; run < runs; ++run) {
    minimal_ms.push_back(first_frame_ms(minimal));
    launcher_ms.push_back(first_frame_ms(launcher));
  }
  std::filesystem::remove_all(user_template);
  if (std::min(*std::min_element(launcher_ms.begin(), launcher_ms.end()),
               *std::min_element(minimal_ms.begin(), minimal_ms.end())) < 0) {
    std::fprintf(stderr, "a program showed no frame\n");
    return 1;
  }
  const double a = median(launcher_ms), b = median(minimal_ms);
  std::printf("first frame, median of %d runs (%s):\n", runs, kEnvironment[0].c_str() + 16);
  std::printf("  Varnok on the sample package  %7.1f ms\n", a);
  std::printf("  minimal Qt Quick program      %7.1f ms\n", b);
  std::printf("  ratio                         %7.2f (goal: at most 1.50)\n", a / b);
  return 0;
}
