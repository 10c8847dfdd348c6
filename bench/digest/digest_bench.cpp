// Throughput of the digests over one 1 GiB file, beside coreutils' sha1sum and
// sha256sum on the same file. The file holds random bytes and is kept in /tmp between
// runs. Every timed digest is checked against the coreutils result; a summary of the
// rates and their ratios follows the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "disc/sha1.h"
#include "disc/sha1_impl.h"
#include "installer/sha256.h"
#include "installer/sha256_impl.h"

// posix_spawnp in run hands this process's environment to each coreutils tool.
extern char** environ;

namespace {

// 1 GiB: make_file writes it as 1024 pieces of kPiece (1 MiB), and sha1_streamed reads it in
// pieces of the same size.
constexpr std::uint64_t kFileSize = std::uint64_t{1} << 30;
constexpr std::size_t kPiece = 1048576;
const std::string kFile = "/tmp/varnok-digest-bench-1GiB.bin";

// Keeps an existing regular file of exactly kFileSize bytes; otherwise writes a new one under a
// .tmp name and renames it into place, so a run stopped midway leaves only the .tmp file and the
// next run writes the file again.
bool make_file() {
  struct stat info {};
  if (::stat(kFile.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) == kFileSize)
    return true;
  const std::string temporary = kFile + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  std::mt19937_64 random(20240611);
  std::vector<std::uint64_t> piece(kPiece / 8);
  bool ok = true;
  for (std::uint64_t done = 0; ok && done < kFileSize; done += kPiece) {
    for (auto& word : piece) word = random();
    ok = std::fwrite(piece.data(), 1, kPiece, out) == kPiece;
  }
  // fclose runs even after a failed write, so the handle is always released; a failed close also
  // fails the file.
  ok = std::fclose(out) == 0 && ok;
  return ok && std::rename(temporary.c_str(), kFile.c_str()) == 0;
}

// Runs a program and returns its standard output; "" when it did not end well.
std::string run(const std::vector<std::string>& argv) {
  int out[2];
  // Close-on-exec, so the spawned tool keeps only its duplicate on descriptor 1; closing the write
  // end here afterwards lets the read loop see end of file when the tool exits.
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  // When the spawn failed, the read loop ends at once because the only write end is closed; rc is
  // tested first, so waitpid never waits on an unset pid.
  if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return "";
  return text;
}

std::string coreutils_digest(const std::string& tool) {
  const std::string out = run({tool, kFile});
  // The digest is the text before the first space; an empty output gives an empty digest.
  return out.substr(0, out.find(' '));
}

// The coreutils digest of the file, computed once per tool.
const std::string& reference(const std::string& tool) {
  // Cached per tool for the whole run, so coreutils hashes the 1 GiB file once per tool however
  // many benchmarks compare with it.
  static std::map<std::string, std::string> known;
  auto it = known.find(tool);
  if (it == known.end()) it = known.emplace(tool, coreutils_digest(tool)).first;
  return it->second;
}

void check(benchmark::State& state, const std::string& ours, const std::string& tool) {
  if (ours != reference(tool)) state.SkipWithError((tool + " disagrees: " + ours).c_str());
}

void finish(benchmark::State& state) {
  // Counts the whole file per iteration; the library turns this into the bytes_per_second counter
  // that SummaryReporter collects.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

std::string sha1_of_mapped_file() {
  const int fd = ::open(kFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  // MAP_POPULATE faults every page in during mmap, inside the timed call; the descriptor can be
  // closed at once because the mapping stays valid without it.
  void* map = ::mmap(nullptr, kFileSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return "";
  const std::string digest = disc::to_hex(disc::sha1(map, kFileSize));
  ::munmap(map, kFileSize);
  return digest;
}

std::string sha1_streamed() {
  const int fd = ::open(kFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kPiece]);
  disc::Sha1Stream stream;
  // update gets exactly the count each read returned, so a short last piece is hashed as it is.
  for (ssize_t got; (got = ::read(fd, piece.get(), kPiece)) > 0;) stream.update(piece.get(), got);
  ::close(fd);
  return disc::to_hex(stream.finish());
}

// One-shot over the file mapped into memory: map, digest, unmap.
void BM_Sha1_OneShot_MappedFile(benchmark::State& state) {
  std::string digest;
  for (auto _ : state) digest = sha1_of_mapped_file();
  check(state, digest, "sha1sum");
  finish(state);
}

// One-shot over bytes already in memory (read into an ordinary buffer, as the image
// reader holds an executable): the digest alone. A file mapping pays a page-table walk
// every 4 KiB, which the file benchmark above includes.
void BM_Sha1_OneShot_InMemory(benchmark::State& state) {
  // The 2 MiB alignment (2 << 20) and MADV_HUGEPAGE let the kernel back the buffer with huge
  // pages, so the digest pays few page-table walks.
  auto* buffer = static_cast<std::uint8_t*>(std::aligned_alloc(2 << 20, kFileSize));
  const int fd = ::open(kFile.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = buffer != nullptr && fd >= 0;
  if (ok) ::madvise(buffer, kFileSize, MADV_HUGEPAGE);
  // read may return less than asked, so the loop reads on at buffer + done until all kFileSize
  // bytes are in; 0 or -1 ends it with ok false.
  for (std::uint64_t done = 0; ok && done < kFileSize;) {
    const ssize_t got = ::read(fd, buffer + done, kFileSize - done);
    ok = got > 0;
    done += ok ? static_cast<std::uint64_t>(got) : 0;
  }
  if (fd >= 0) ::close(fd);
  if (!ok) {
    std::free(buffer);
    state.SkipWithError("cannot read the file into memory");
    return;
  }
  std::string digest;
  for (auto _ : state) digest = disc::to_hex(disc::sha1(buffer, kFileSize));
  std::free(buffer);
  check(state, digest, "sha1sum");
  finish(state);
}

// Streamed: read in 1 MiB pieces, fed to the incremental form.
void BM_Sha1_Streamed_1MiB(benchmark::State& state) {
  std::string digest;
  for (auto _ : state) digest = sha1_streamed();
  check(state, digest, "sha1sum");
  finish(state);
}

void BM_Sha1_Streamed_1MiB_Portable(benchmark::State& state) {
  // sha1_set_blocks returns the block function it replaced; it is put back before check and
  // finish, so later benchmarks run with it again.
  const disc::Sha1Blocks previous = disc::sha1_set_blocks(disc::sha1_blocks_portable);
  std::string digest;
  for (auto _ : state) digest = sha1_streamed();
  disc::sha1_set_blocks(previous);
  check(state, digest, "sha1sum");
  finish(state);
}

void BM_Sha256_File(benchmark::State& state) {
  std::string digest;
  for (auto _ : state) digest = installer::sha256_file(kFile);
  check(state, digest, "sha256sum");
  finish(state);
}

void BM_Sha256_File_Portable(benchmark::State& state) {
  const installer::Sha256Blocks previous =
      installer::sha256_set_blocks(installer::sha256_blocks_portable);
  std::string digest;
  for (auto _ : state) digest = installer::sha256_file(kFile);
  installer::sha256_set_blocks(previous);
  check(state, digest, "sha256sum");
  finish(state);
}

void BM_Coreutils_sha1sum(benchmark::State& state) {
  std::string digest;
  for (auto _ : state) digest = coreutils_digest("sha1sum");
  // Times include starting the tool; an empty digest means it could not be run or did not exit
  // with status 0.
  if (digest.empty()) state.SkipWithError("sha1sum could not be run");
  finish(state);
}

void BM_Coreutils_sha256sum(benchmark::State& state) {
  std::string digest;
  for (auto _ : state) digest = coreutils_digest("sha256sum");
  if (digest.empty()) state.SkipWithError("sha256sum could not be run");
  finish(state);
}

// UseRealTime: the coreutils variants spend their time in a child process, which this process's
// CPU time would not count.
#define DIGEST_BENCHMARK(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

DIGEST_BENCHMARK(BM_Coreutils_sha1sum);
DIGEST_BENCHMARK(BM_Sha1_OneShot_MappedFile);
DIGEST_BENCHMARK(BM_Sha1_OneShot_InMemory);
DIGEST_BENCHMARK(BM_Sha1_Streamed_1MiB);
DIGEST_BENCHMARK(BM_Sha1_Streamed_1MiB_Portable);
DIGEST_BENCHMARK(BM_Coreutils_sha256sum);
DIGEST_BENCHMARK(BM_Sha256_File);
DIGEST_BENCHMARK(BM_Sha256_File_Portable);

// The console table, and the rates kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps the bytes_per_second of each run without an error, by run name, then prints the usual
  // console rows.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto it = r.counters.find("bytes_per_second");
      if (!r.error_occurred && it != r.counters.end())
        rates_[r.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void summary() const {
    std::printf("\nThroughput (GB/s = 10^9 bytes per second) and ratio to coreutils:\n");
    // Looks a rate up by name prefix, as the reported names may carry suffixes from the
    // registration options; 0 when the run failed or was skipped.
    const auto rate = [this](const char* prefix) {
      for (const auto& [name, value] : rates_)
        if (name.rfind(prefix, 0) == 0) return value;
      return 0.0;
    };
    const double sha1sum = rate("BM_Coreutils_sha1sum");
    const double sha256sum = rate("BM_Coreutils_sha256sum");
    for (const auto& [name, value] : rates_) {
      // Names containing 256 are compared with sha256sum, all others with sha1sum; with no
      // coreutils rate the ratio is left out.
      const bool sha256 = name.find("256") != std::string::npos;
      const double base = sha256 ? sha256sum : sha1sum;
      std::printf("  %-56s %5.2f GB/s", name.c_str(), value / 1e9);
      if (base > 0) std::printf("  x%.2f of %s", value / base, sha256 ? "sha256sum" : "sha1sum");
      std::printf("\n");
    }
  }

 private:
  // A map, so the summary lists the benchmarks in name order, not in run order.
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!make_file()) {
    std::fprintf(stderr, "cannot create %s\n", kFile.c_str());
    return 1;
  }
  // One read beforehand, so that every contender finds the file in the page cache.
  reference("sha1sum");
  reference("sha256sum");
  std::printf("SHA instructions: SHA-1 %s, SHA-256 %s\n",
              disc::sha1_accelerated_available() ? "yes" : "no",
              installer::sha256_accelerated_available() ? "yes" : "no");
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary();
  benchmark::Shutdown();
  return 0;
}
