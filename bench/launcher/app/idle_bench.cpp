// Varnok idling once it has started, beside a minimal Qt Quick program idling over the
// same time, all four at once on the platform bench::platform_entry() picks (run it under
// xvfb-run for OpenGL, or with QT_QPA_PLATFORM=offscreen): Varnok on the sample package
// (Home, the lock probe running, no game), and on a home of two games with their logos,
// tiles and hero pictures (the window's fixture home), on Home and on a game's page.
// Processor time over the measured span, and resident memory at its end.
//
//   launcher_idle_bench [SECONDS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child.h"

namespace {

struct Measured {
  const char* name;
  std::unique_ptr<bench::Child> child;
  double cpu_before = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  char work_template[] = "/tmp/varnok-idle-XXXXXX";
  if (!::mkdtemp(work_template)) return 1;
  const std::string work = work_template;
  const std::vector<std::string> environment = {bench::platform_entry(), "VARNOK_RELEASE_ORIGIN=https://127.0.0.1:9/"};
  std::vector<Measured> runs;
  runs.push_back({"Varnok, sample package, Home", nullptr});
  runs.back().child = std::make_unique<bench::Child>(
      std::vector<std::string>{VARNOK_PROGRAM, "--user-dir", work + "/sample-user"}, environment);
#ifdef WINDOW_HOME
  // The pictures are taken before the window starts, as on any start after the first.
  const std::string home = work + "/home";
  if (std::system(("'" WINDOW_HOME "' '" + home + "'").c_str()) != 0) return 1;
  for (const char* view : {"home", "play"}) {
    runs.push_back({std::string(view) == "home" ? "Varnok, two games, Home" : "Varnok, two games, game page", nullptr});
    runs.back().child = std::make_unique<bench::Child>(
        std::vector<std::string>{VARNOK_PROGRAM, "--home", home, "--view", view}, environment);
  }
#endif
  runs.push_back({"minimal Qt Quick program", nullptr});
  runs.back().child = std::make_unique<bench::Child>(std::vector<std::string>{MINIMAL_QUICK}, environment);

  std::this_thread::sleep_for(std::chrono::seconds(5));  // past start-up and the first scan
  const auto start = std::chrono::steady_clock::now();
  for (Measured& run : runs) run.cpu_before = run.child->cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("idle over %.0f s (%s): processor time, share of one core, resident memory now and at most\n", wall,
              environment[0].c_str() + 16);
  for (const Measured& run : runs) {
    const double used = run.child->cpu_seconds() - run.cpu_before;
    std::printf("  %-32s %6.3f s %6.3f %%  %6.1f MiB  %6.1f MiB\n", run.name, used, 100.0 * used / wall,
                run.child->status_mib("VmRSS"), run.child->status_mib("VmHWM"));
  }
  std::printf("  goals: under 0.5 %% of a core; under 250 MB (238.4 MiB) with the two games' pictures\n");
  runs.clear();
  std::filesystem::remove_all(work);
  return 0;
}
