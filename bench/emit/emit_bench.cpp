// Generation speed over a large executable: the code of the cross toolchain's libc and libgcc
// placed in one text section and cut into functions of 64 instructions, so the emitter sees
// the instruction mix of real compiled code. Branches that land inside another function make
// secondary entries, which repeat the rest of that function, so more instructions are emitted
// than the executable holds. Reports emitted instructions per second and the bytes written.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "gekko/corpus.h"
#include "recomp/analysis.h"
#include "recomp/config.h"
#include "recomp/dol.h"
#include "recomp/emit.h"
#include "recomp/generate.h"
#include "recomp/program.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kText = 0x80003100;
constexpr uint32_t kFunctionWords = 64;
constexpr size_t kMaxWords = 600'000;

struct LargeProgram {
  recomp::Dol dol;
  recomp::Config config;
  recomp::Program program;
  size_t words = 0;         // instruction words of the executable
  size_t instructions = 0;  // instructions emitted: secondary entries repeat the tails they start
  std::string error;
};

const LargeProgram& large_program() {
  static const std::unique_ptr<LargeProgram> loaded = [] {
    auto p = std::make_unique<LargeProgram>();
    std::vector<uint32_t> words;
    for (const char* path : {"/usr/powerpc-linux-gnu/lib/libc.a", "/usr/lib/gcc-cross/powerpc-linux-gnu/12/libgcc.a"}) {
      if (!gekko_bench::load_archive_text(path, &words, &p->error)) return p;
    }
    if (words.size() > kMaxWords) words.resize(kMaxWords);
    words.resize(words.size() / kFunctionWords * kFunctionWords);
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (uint32_t w : words)
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
    recomp::DolBuilder builder;
    builder.add_text(kText, std::move(bytes));
    builder.entry = kText;
    if (!p->dol.parse(builder.build(), &p->error)) return p;
    for (uint32_t i = 0; i < words.size() / kFunctionWords; ++i)
      p->config.functions.push_back({kText + i * kFunctionWords * 4, kFunctionWords * 4, ""});
    if (!p->program.build(p->dol, nullptr, p->config, &p->error)) return p;
    p->words = words.size();
    for (const recomp::Function& function : p->program.functions) p->instructions += (function.end - function.address) / 4;
    return p;
  }();
  return *loaded;
}

size_t folder_bytes(const fs::path& folder) {
  size_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) total += entry.file_size();
  return total;
}

void report(benchmark::State& state, const LargeProgram& p, size_t bytes) {
  state.counters["words"] = static_cast<double>(p.words);
  state.counters["instructions"] = static_cast<double>(p.instructions);
  state.counters["functions"] = static_cast<double>(p.program.functions.size());
  state.counters["source_bytes"] = static_cast<double>(bytes);
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(p.instructions), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

// Analysis and emission only, without files.
void BM_AnalyzeAndEmit(benchmark::State& state) {
  const LargeProgram& p = large_program();
  if (!p.instructions) return state.SkipWithError(p.error.c_str());
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const recomp::Function& function : p.program.functions)
      bytes += recomp::emit_function(p.program, p.program.analyze(function)).size();
  }
  report(state, p, bytes);
}

// A whole generation into an empty folder: every file is written.
void BM_GenerateFresh(benchmark::State& state) {
  const LargeProgram& p = large_program();
  if (!p.instructions) return state.SkipWithError(p.error.c_str());
  const fs::path folder = fs::temp_directory_path() / ("varnok-emit-bench-" + std::to_string(getpid()));
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
    if (!recomp::generate(p.program, folder.string(), nullptr, &error)) return state.SkipWithError(error.c_str());
  }
  report(state, p, folder_bytes(folder));
  fs::remove_all(folder);
}

// A generation over its own earlier output: every file is only read and compared.
void BM_GenerateUnchanged(benchmark::State& state) {
  const LargeProgram& p = large_program();
  if (!p.instructions) return state.SkipWithError(p.error.c_str());
  const fs::path folder = fs::temp_directory_path() / ("varnok-emit-bench-" + std::to_string(getpid()));
  std::string error;
  if (!recomp::generate(p.program, folder.string(), nullptr, &error)) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    if (!recomp::generate(p.program, folder.string(), nullptr, &error)) return state.SkipWithError(error.c_str());
  }
  report(state, p, folder_bytes(folder));
  fs::remove_all(folder);
}

BENCHMARK(BM_AnalyzeAndEmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
