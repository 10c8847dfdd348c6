// What the news and the self-update spend their time on: the running digest of a
// download in network-sized chunks (the builder's SHA-256 beside Qt's and sha256sum),
// a news feed of the largest size accepted (beside the TOML parse alone), and the
// exchange of the assembled package's files.
#include <benchmark/benchmark.h>

#include <QCryptographicHash>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <toml++/toml.h>

#include "installer/sha256.h"
#include "launcher/news/news_feed.h"
#include "launcher/update/install.h"

namespace {

namespace fs = std::filesystem;

// Each digest is fed 64 KiB at a time, standing in for one network read; 256 MiB divided by 64 KiB
// gives exactly 4096 updates per iteration.
constexpr qsizetype kChunk = 64 * 1024;
constexpr std::int64_t kDownload = 256ll * 1024 * 1024;

// Called after the timed loop, when iterations() is final, so Google Benchmark can turn the total
// into bytes per second.
void report_bytes(benchmark::State& state, std::int64_t bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
}

// A fresh hash per iteration, so each iteration digests the whole 256 MiB and ends with the hex
// string, which DoNotOptimize keeps from being discarded.
void BM_DigestBuilder(benchmark::State& state) {
  const QByteArray chunk(kChunk, 'v');
  for (auto _ : state) {
    installer::Sha256 hash;
    for (std::int64_t done = 0; done < kDownload; done += kChunk) hash.update(chunk.constData(), chunk.size());
    benchmark::DoNotOptimize(hash.hex());
  }
  report_bytes(state, kDownload);
}

// The same loop shape as BM_DigestBuilder, so the two timings differ only in the hash
// implementation.
void BM_DigestQt(benchmark::State& state) {
  const QByteArray chunk(kChunk, 'v');
  for (auto _ : state) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (std::int64_t done = 0; done < kDownload; done += kChunk) hash.addData(chunk);
    benchmark::DoNotOptimize(hash.result());
  }
  report_bytes(state, kDownload);
}

// The reference: the system's sha256sum over a file of the same size.
void BM_DigestSha256sum(benchmark::State& state) {
  // The file is written once, before the timed loop, so only the child process and its hashing are
  // timed.
  const fs::path file = fs::temp_directory_path() / "varnok-update-bench.bin";
  {
    std::ofstream out(file, std::ios::binary);
    const std::string chunk(kChunk, 'v');
    for (std::int64_t done = 0; done < kDownload; done += kChunk) out << chunk;
  }
  // The digest output goes to /dev/null, so printing adds nothing to the measured time.
  const std::string command = "/usr/bin/sha256sum " + file.string() + " > /dev/null";
  for (auto _ : state) {
    // A non-zero exit status from the shell marks the benchmark as errored.
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
  }
  // Removed only after every iteration has run, since each one rereads the same file.
  fs::remove(file);
  report_bytes(state, kDownload);
}

// Builds the biggest feed that still fits kNewsMaxBytes by appending entries until the next one
// would cross it. Entry i gets month i % 12 + 1, zero-padded while i % 12 < 9, so i = 8 gives
// 2024-09-15 and i = 10 gives 2024-11-15; every entry whose index is a multiple of 50 is pinned.
std::string largest_feed() {
  std::string feed;
  for (int i = 0;; ++i) {
    const std::string entry = "[[news]]\nid = 'item-" + std::to_string(i) + "'\ndate = 2024-" +
                              (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-15\ntitle = 'Entry " +
                              std::to_string(i) + "'\ntag = 'event'\npinned = " + (i % 50 ? "false" : "true") +
                              "\nlink = 'https://varnok.example/" + std::to_string(i) +
                              "'\nbody = '''\nA **short** text of an announcement, in Markdown.\n'''\n";
    // The size check comes before the append, so the returned feed never exceeds the limit; this
    // return is the loop's only exit, and it gives an empty feed if even the first entry is too
    // large.
    if (feed.size() + entry.size() > std::size_t(launcher::kNewsMaxBytes)) return feed;
    feed += entry;
  }
}

// The full news parse into NewsItem records; the entries counter reads the items left by the last
// iteration.
void BM_ParseNews(benchmark::State& state) {
  const std::string feed = largest_feed();
  std::vector<launcher::NewsItem> items;
  for (auto _ : state) {
    int left_out = 0;
    launcher::parse_news(feed, &items, &left_out, nullptr);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["entries"] = double(items.size());
  report_bytes(state, std::int64_t(feed.size()));
}

// The same text through toml::parse alone, so its difference from BM_ParseNews is what parse_news
// spends beyond the TOML parse.
void BM_ParseTomlAlone(benchmark::State& state) {
  const std::string feed = largest_feed();
  for (auto _ : state) benchmark::DoNotOptimize(toml::parse(feed));
  report_bytes(state, std::int64_t(feed.size()));
}

// Copies only the top-level entries of from for which is_kept_entry is false; folders among them
// are copied with everything inside.
void copy_tree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    if (launcher::is_kept_entry(entry.path().filename())) continue;
    fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
  }
}

// With timing paused, each iteration rebuilds a home folder and an update/new folder from the
// package, so only install_update is timed. The files counter is the number of files that
// collect_files lists in the package.
void BM_ExchangePackage(benchmark::State& state) {
  const fs::path work = fs::temp_directory_path() / "varnok-update-bench";
  std::vector<fs::path> files;
  std::error_code ec;
  launcher::collect_files(VARNOK_PACKAGE_DIR, &files, ec);
  for (auto _ : state) {
    state.PauseTiming();
    // Clears the previous iteration's result, including its update/old folder. home is copied
    // before update/new, which sits inside home's tree.
    fs::remove_all(work);
    copy_tree(VARNOK_PACKAGE_DIR, work / "home");
    copy_tree(VARNOK_PACKAGE_DIR, work / "home/update/new");
    state.ResumeTiming();
    std::string error;
    if (!launcher::install_update(work / "home", work / "home/update/new", work / "home/update/old", &error))
      state.SkipWithError(error.c_str());
  }
  fs::remove_all(work);
  state.counters["files"] = double(files.size());
}

}  // namespace

// Wall time throughout: sha256sum runs in a child process.
BENCHMARK(BM_DigestBuilder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DigestQt)->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed at three iterations: each one starts a shell and rehashes 256 MiB from disk.
BENCHMARK(BM_DigestSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ParseNews)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseTomlAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExchangePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
