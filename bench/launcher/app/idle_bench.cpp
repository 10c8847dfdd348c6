// Processor time of Varnok idling on the sample package (the lock probe running, no
// game), offscreen, after it has started; beside a minimal Qt Quick program idling over
// the same time.
//
//   launcher_idle_bench [SECONDS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "child.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  char user_template[] = "/tmp/varnok-idle-XXXXXX";
  if (!::mkdtemp(user_template)) return 1;
  {
    bench::Child launcher({VARNOK_PROGRAM, "--user-dir", user_template}, {"QT_QPA_PLATFORM=offscreen"});
    bench::Child minimal({MINIMAL_QUICK}, {"QT_QPA_PLATFORM=offscreen"});
    std::this_thread::sleep_for(std::chrono::seconds(5));  // past start-up and the first scan
    const auto start = std::chrono::steady_clock::now();
    const double launcher_before = launcher.cpu_seconds(), minimal_before = minimal.cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double launcher_used = launcher.cpu_seconds() - launcher_before;
    const double minimal_used = minimal.cpu_seconds() - minimal_before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("idle over %.0f s (offscreen), processor time and share of one core:\n", wall);
    std::printf("  Varnok on the sample package  %6.3f s  %6.3f %% (goal: under 0.5 %%)\n", launcher_used,
                100.0 * launcher_used / wall);
    std::printf("  minimal Qt Quick program      %6.3f s  %6.3f %%\n", minimal_used, 100.0 * minimal_used / wall);
  }
  std::filesystem::remove_all(user_template);
  return 0;
}
