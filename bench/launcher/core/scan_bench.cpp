// The launcher's image scan of a package with 50 disc images in ISO (the two games'
// own, remembered by their builds, and 48 other games' discs with main.dol files of
// 4 MiB) and both games built, beside identifying the same 50 images one by one with the
// builder. The two alternate; each prints its best and median time, then the ratios.
//
//   launcher_scan_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/images.h"
#include "image_fixture.h"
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

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

  std::vector<double> identify_ms, scan_ms;
  std::size_t found = 0, skipped_lines = 0;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the page cache
    Clock::time_point start = Clock::now();
    found = 0;
    for (const std::string& image : images) found += installer::identify_image(home.package, image) != nullptr;
    const double identify = ms_since(start);

    start = Clock::now();
    std::vector<std::string> skipped;
    const std::vector<launcher::ScanResult> results = launcher::scan_images(home, &skipped);
    const double scan = ms_since(start);
    skipped_lines = skipped.size();
    if (results.size() != 2 || results[0].state != launcher::kReady || results[1].state != launcher::kReady) {
      std::fprintf(stderr, "the scan did not find both games built\n");
      return 1;
    }
    if (round == 0) continue;
    identify_ms.push_back(identify);
    scan_ms.push_back(scan);
  }
  std::printf("%zu images (%zu games found, %zu passed over), 2 built games, %d rounds\n", images.size(), found,
              skipped_lines, rounds);
  const double best_identify = *std::min_element(identify_ms.begin(), identify_ms.end());
  const double best_scan = *std::min_element(scan_ms.begin(), scan_ms.end());
  std::printf("identifying the images alone  best %8.1f ms   median %8.1f ms\n", best_identify, median(identify_ms));
  std::printf("scan                          best %8.1f ms   median %8.1f ms\n", best_scan, median(scan_ms));
  std::printf("scan / identifying: best %.3f, medians %.3f\n", best_scan / best_identify,
              median(scan_ms) / median(identify_ms));
  return 0;
}
