// The launcher's image scan of a package with 50 disc images in ISO (the two games'
// own, remembered by their builds, and 48 other games' discs with main.dol files of
// 4 MiB) and both games built, beside identifying the same 50 images one by one with the
// builder, and beside that identification with the two built games asked for their
// version on threads of their own meanwhile (the least a scan must do: where starting a
// program is slow, the two starts are what a scan costs beyond identifying). The three
// alternate; each prints its best and median time and its processor time (children
// included), then the ratios.
//
//   launcher_scan_bench [ROUNDS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/images.h"
#include "image_fixture.h"
#include "installer/build.h"
#include "installer/images.h"
#include "launcher/core/scan.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kOtherDiscs = 48;
constexpr std::size_t kDolSection = 4u << 20;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Processor time of this program and of its children that were waited for, in ms.
double cpu_ms() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    total += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  return total;
}

// Elapsed and processor time of one thing, round by round.
class Timings {
 public:
  template <typename Work>
  void time(bool kept, Work&& work) {
    const double cpu_before = cpu_ms();
    const Clock::time_point start = Clock::now();
    work();
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double cpu = cpu_ms() - cpu_before;
    if (!kept) return;
    elapsed_.push_back(elapsed);
    cpu_.push_back(cpu);
  }

  double best() const { return *std::min_element(elapsed_.begin(), elapsed_.end()); }
  double median() const { return ::median(elapsed_); }
  double median_cpu() const { return ::median(cpu_); }

  void print(const char* name) const {
    std::printf("%-30s best %7.1f ms   median %7.1f ms   processor time %7.1f ms\n", name, best(), median(),
                median_cpu());
  }

 private:
  std::vector<double> elapsed_, cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  testing_support::TempDir dir;
  image_fixture::Package package(dir / "pkg");
  const fs::path iso = package.root() / "ISO";
  std::vector<std::string> images;
  for (int game = 0; game < 2; ++game) {
    const fs::path image = iso / ("tl" + std::to_string(game + 1) + ".iso");
    package.write_image(image, game);
    package.install(game, image_fixture::kVersion);
    app::remember_image(package.root() / "user", package.game(game).id, image.string(), nullptr);
    images.push_back(image.string());
  }
  for (int i = 0; i < kOtherDiscs; ++i) {
    char id[7];
    std::snprintf(id, sizeof id, "G%02dE%02d", i, i);
    const fs::path image = iso / (std::string(id) + ".iso");
    testing_support::write_disc(image, id,
                                testing_support::make_dol({testing_support::pattern(kDolSection, 100 + i)}), {});
    images.push_back(image.string());
  }
  const launcher::Home home = package.load();

  auto identify_all = [&] {
    std::size_t found = 0;
    for (const std::string& image : images) found += installer::identify_image(home.package, image) != nullptr;
    return found;
  };
  auto ask = [&](int game) {
    return std::async(std::launch::async, installer::is_installed, std::cref(home.package),
                      std::cref(home.games[game].info));
  };

  Timings identify, asked, scan;
  std::size_t found = 0, skipped_lines = 0;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the page cache
    const bool kept = round > 0;
    identify.time(kept, [&] { found = identify_all(); });

    bool answered = true;
    asked.time(kept, [&] {
      std::future<bool> first = ask(0), second = ask(1);
      identify_all();
      answered = first.get() && second.get();
    });
    if (!answered) {
      std::fprintf(stderr, "a built game did not answer with this version\n");
      return 1;
    }

    std::vector<launcher::ScanResult> results;
    std::vector<std::string> skipped;
    scan.time(kept, [&] { results = launcher::scan_images(home, &skipped); });
    skipped_lines = skipped.size();
    if (results.size() != 2 || results[0].state != launcher::kReady || results[1].state != launcher::kReady) {
      std::fprintf(stderr, "the scan did not find both games built\n");
      return 1;
    }
  }
  std::printf("%zu images (%zu games found, %zu passed over), 2 built games, %d rounds\n", images.size(), found,
              skipped_lines, rounds);
  identify.print("identifying the images alone");
  asked.print("the same, 2 games asked");
  scan.print("scan");
  std::printf("scan / identifying: best %.3f, medians %.3f, processor time (medians) %.3f\n",
              scan.best() / identify.best(), scan.median() / identify.median(),
              scan.median_cpu() / identify.median_cpu());
  std::printf("scan / identifying with 2 games asked: medians %.3f, processor time (medians) %.3f\n",
              scan.median() / asked.median(), scan.median_cpu() / asked.median_cpu());
  return 0;
}
