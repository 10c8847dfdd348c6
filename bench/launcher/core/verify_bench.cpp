// The disc image check of a 1.4 GB image held in the page cache, beside the project's own
// streamed SHA-1 of the same file (1 MiB reads into one buffer, digested as they come).
// The two alternate; each prints its best and median rate, then the ratio of the
// medians. The check's table names the file's own digest, so it reads the whole file.
//
//   launcher_verify_bench [ROUNDS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "disc/sha1.h"
#include "launcher/core/dump_check.h"

namespace {

using Clock = std::chrono::steady_clock;

// A whole GameCube disc.
constexpr std::uint64_t kImageSize = 1459978240;
constexpr std::size_t kStreamPiece = 1 << 20;
const std::string kFile = "/tmp/varnok-verify-bench-1.4GB.iso";

bool make_file() {
  if (FILE* existing = std::fopen(kFile.c_str(), "rb")) {
    std::fseek(existing, 0, SEEK_END);
    const bool ready = static_cast<std::uint64_t>(std::ftell(existing)) == kImageSize;
    std::fclose(existing);
    if (ready) return true;
  }
  const std::string temporary = kFile + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  std::mt19937_64 random(1459);
  std::vector<std::uint64_t> piece(kStreamPiece / 8);
  bool ok = true;
  for (std::uint64_t done = 0; ok && done < kImageSize; done += kStreamPiece) {
    for (auto& word : piece) word = random();
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kStreamPiece, kImageSize - done));
    ok = std::fwrite(piece.data(), 1, size, out) == size;
  }
  ok = std::fclose(out) == 0 && ok;
  return ok && std::rename(temporary.c_str(), kFile.c_str()) == 0;
}

// The reference: SHA-1 of the bytes from `from` on, read in 1 MiB pieces.
std::string streamed_sha1(std::uint64_t from) {
  const int fd = ::open(kFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kStreamPiece]);
  disc::Sha1Stream stream;
  std::uint64_t offset = from;
  for (ssize_t got; (got = ::pread(fd, piece.get(), kStreamPiece, static_cast<off_t>(offset))) > 0; offset += got)
    stream.update(piece.get(), static_cast<std::uint64_t>(got));
  ::close(fd);
  return disc::to_hex(stream.finish());
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void print(const char* name, const std::vector<double>& rates) {
  std::printf("%-34s best %7.0f MB/s   median %7.0f MB/s\n", name, *std::max_element(rates.begin(), rates.end()),
              median(rates));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  if (!make_file()) {
    std::fprintf(stderr, "cannot write %s\n", kFile.c_str());
    return 1;
  }
  const std::string digest = streamed_sha1(64);  // also brings the file into the page cache
  launcher::KnownDump dump;
  dump.id = "GZXE01";
  dump.title = "benchmark image";
  dump.size = kImageSize;
  dump.sha1 = digest;
  const launcher::KnownDumps dumps{dump};

  std::vector<double> streamed, checked;
  const double megabytes = static_cast<double>(kImageSize) / 1e6;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    if (streamed_sha1(64) != digest) return 1;
    streamed.push_back(megabytes / seconds_since(start));

    start = Clock::now();
    launcher::DumpReport report;
    std::string error;
    int posts = 0;
    launcher::WholePercent percent;
    const bool ok = launcher::verify_image(kFile, "GZXE01", [&](double f) { posts += percent.changed(f); }, nullptr,
                                           &report, &error, dumps);
    if (!ok || report.state != launcher::kDumpGood) {
      std::fprintf(stderr, "the check did not find the image good: %s\n", error.c_str());
      return 1;
    }
    checked.push_back(megabytes / seconds_since(start));
  }
  std::printf("%.2f GB image from the page cache, %d rounds\n", static_cast<double>(kImageSize) / 1e9, rounds);
  print("streamed SHA-1 (1 MiB reads)", streamed);
  print("disc image check", checked);
  std::printf("check / streamed SHA-1 (medians): %.3f\n", median(checked) / median(streamed));
  return 0;
}
