// The program model and the analysis over a large compiled executable: a game's holds about
// a million instructions, and every function is analysed once per build. Items are
// instructions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "ppc_program.h"
#include "recomp/analysis.h"
#include "recomp/program.h"

namespace {

// Inputs loaded once and a program built from them, shared by every benchmark below; a non-empty
// error makes each benchmark skip.
struct Large {
  recomp::Dol dol;
  recomp::SymbolFile symbols;
  recomp::Config config;
  recomp::Program program;
  int64_t instructions = 0;
  std::string error;
};

// Built on first use into the build folder and kept there for later runs. The size can be
// raised with VARNOK_BENCH_INSTRUCTIONS.
Large& large() {
  // Built once, on first use, through a static initialised by a lambda; never freed.
  static Large* l = [] {
    auto* l = new Large;
    const char* wanted = std::getenv("VARNOK_BENCH_INSTRUCTIONS");
    const uint32_t min_instructions = wanted ? uint32_t(std::strtoul(wanted, nullptr, 10)) : 600000;
    ppc_testing::Program built;
    std::fprintf(stderr, "building or reusing the large program in %s\n", VARNOK_BENCH_DATA);
    // The short-circuit chain stops at the first step that fails, leaving that step's message in
    // error.
    if (!ppc_testing::build_large_program(VARNOK_BENCH_DATA, min_instructions, &built, &l->error) ||
        !l->dol.load(built.dol.string(), &l->error) || !l->symbols.load(built.symbols.string(), &l->error) ||
        !l->program.build(l->dol, &l->symbols, l->config, &l->error)) {
      // Used when a step failed without writing a message.
      if (l->error.empty()) l->error = "could not build the large program";
      return l;
    }
    // Instructions are 4 bytes each, so a function spanning 0x80003100 to 0x80003140 counts 16.
    for (const recomp::Function& f : l->program.functions) l->instructions += (f.end - f.address) / 4;
    return l;
  }();
  return *l;
}

void BM_BuildProgram(benchmark::State& state) {
  Large& l = large();
  if (!l.error.empty()) return state.SkipWithError(l.error.c_str());
  for (auto _ : state) {
    // A fresh Program from the same inputs each iteration; l.program is left as built, and no
    // error text is collected.
    recomp::Program program;
    benchmark::DoNotOptimize(program.build(l.dol, &l.symbols, l.config, nullptr));
  }
  // Items are instructions, so the reported rate is instructions per second.
  state.SetItemsProcessed(state.iterations() * l.instructions);
  state.counters["functions"] = double(l.program.functions.size());
}
BENCHMARK(BM_BuildProgram)->Unit(benchmark::kMillisecond);

void BM_AnalyzeEveryFunction(benchmark::State& state) {
  Large& l = large();
  if (!l.error.empty()) return state.SkipWithError(l.error.c_str());
  size_t accesses = 0, warnings = 0, labels = 0;
  for (auto _ : state) {
    // Reset every iteration, so the reported counters are the totals of a single pass.
    accesses = warnings = labels = 0;
    for (const recomp::Function& f : l.program.functions) {
      // Analyses the program built once in large(), so only the analysis is timed.
      const recomp::FunctionAnalysis a = l.program.analyze(f);
      accesses += a.access.size();
      warnings += a.warnings.size();
      labels += a.labels.size();
    }
    benchmark::DoNotOptimize(accesses);
  }
  state.SetItemsProcessed(state.iterations() * l.instructions);
  state.counters["instructions"] = double(l.instructions);
  state.counters["accesses"] = double(accesses);
  state.counters["labels"] = double(labels);
  state.counters["warnings"] = double(warnings);
}
BENCHMARK(BM_AnalyzeEveryFunction)->Unit(benchmark::kMillisecond);

// What a build does: the model once, then every function analysed.
void BM_ModelAndAnalysis(benchmark::State& state) {
  Large& l = large();
  if (!l.error.empty()) return state.SkipWithError(l.error.c_str());
  for (auto _ : state) {
    recomp::Program program;
    // Both the build and the analysis of the fresh program sit inside the timed loop.
    program.build(l.dol, &l.symbols, l.config, nullptr);
    size_t accesses = 0;
    for (const recomp::Function& f : program.functions) accesses += program.analyze(f).access.size();
    benchmark::DoNotOptimize(accesses);
  }
  state.SetItemsProcessed(state.iterations() * l.instructions);
}
BENCHMARK(BM_ModelAndAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
