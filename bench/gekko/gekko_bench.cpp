// Decode and disassembly speed over real code, and the disassembler against objdump on the
// same words. Run: build/bench/gekko/gekko_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "corpus.h"
#include "gekko/disasm.h"
#include "gekko/ops.h"

namespace {

// Address of the first word; it matches --adjust-vma in BM_Objdump, so both outputs show the same
// addresses.
constexpr uint32_t kBase = 0x80003100;

const std::vector<uint32_t>& corpus() {
  // Loaded once on first use and shared by all benchmarks. An unreadable archive only prints its
  // error, and the program exits only when no word was found at all.
  static const std::vector<uint32_t> words = [] {
    std::vector<uint32_t> w;
    std::string error;
    for (const char* path : {"/usr/powerpc-linux-gnu/lib/libc.a",
                             "/usr/lib/gcc-cross/powerpc-linux-gnu/12/libgcc.a"}) {
      if (!gekko_bench::load_archive_text(path, &w, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    }
    if (w.empty()) {
      std::fprintf(stderr, "no instruction words found: install the PowerPC cross packages\n");
      std::exit(1);
    }
    return w;
  }();
  return words;
}

// Seconds and words of the measured runs, for the comparison printed at the end.
struct Tally {
  double seconds = 0;
  double words = 0;
  // Words per second over all measured runs, or 0 before any time was measured.
  double rate() const { return seconds > 0 ? words / seconds : 0; }
};
// Global so the totals outlive the benchmark functions; every iteration adds to them, so the rate
// averages over all iterations.
Tally g_disasm, g_objdump;

void BM_Decode(benchmark::State& state) {
  const auto& words = corpus();
  for (auto _ : state) {
    uint32_t sum = 0;
    // Summing the decoded values and passing the sum to DoNotOptimize keeps the decodes from being
    // dropped as unused.
    for (uint32_t w : words) sum += static_cast<uint32_t>(gekko::decode(w));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
  state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_Disasm(benchmark::State& state) {
  const auto& words = corpus();
  for (auto _ : state) {
    // Timed by hand as well as by the framework, so that g_disasm gets its totals.
    const auto start = std::chrono::steady_clock::now();
    size_t length = 0;
    uint32_t address = kBase;
    for (uint32_t w : words) {
      length += gekko::disasm(w, address).size();
      // Words are 4 bytes apart, as their offsets are in the file given to objdump.
      address += 4;
    }
    benchmark::DoNotOptimize(length);
    g_disasm.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_disasm.words += static_cast<double>(words.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_Disasm)->Unit(benchmark::kMillisecond);

// objdump as a child process on a raw binary holding the same words, output thrown away.
void BM_Objdump(benchmark::State& state) {
  const auto& words = corpus();
  const auto path = std::filesystem::temp_directory_path() / "gekko_bench_corpus.bin";
  {
    std::ofstream out(path, std::ios::binary);
    for (uint32_t w : words) {
      // Bytes are written most significant first, matching -EB below.
      const char bytes[4] = {static_cast<char>(w >> 24), static_cast<char>(w >> 16),
                             static_cast<char>(w >> 8), static_cast<char>(w)};
      out.write(bytes, 4);
    }
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // -D with -b binary disassembles the whole raw file, and --adjust-vma makes its addresses
    // start at kBase.
    const int code = gekko_bench::run_quietly({"powerpc-linux-gnu-objdump", "-D", "-b", "binary", "-m",
                                               "powerpc:750", "-EB", "-M", "gekko",
                                               "--adjust-vma=0x80003100", path.string()});
    g_objdump.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_objdump.words += static_cast<double>(words.size());
    if (code != 0) state.SkipWithError("objdump failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
  std::filesystem::remove(path);
}
// Uses real time because the work happens in a child process, which this process's processor time
// would not include.
BENCHMARK(BM_Objdump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // This first call to corpus() loads the archives before any benchmark is timed.
  std::printf("corpus: %zu instruction words from libc.a and libgcc.a\n", corpus().size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed only when both benchmarks ran; 400M words/s against 4M words/s prints 100.0x.
  if (g_disasm.words > 0 && g_objdump.words > 0)
    std::printf("disasm %.2fM words/s, objdump %.2fM words/s: %.1fx faster\n", g_disasm.rate() / 1e6,
                g_objdump.rate() / 1e6, g_disasm.rate() / g_objdump.rate());
  return 0;
}
