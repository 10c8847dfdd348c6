// A whole game build (read, recompile, compile, link) of a large executable with the
// sample runtime, with 1, 2, 4 and 8 compile jobs. Each run is one build; the counters
// give the time of each step in seconds and the compile step's speed-up over one job.
// VARNOK_BENCH_INSTRUCTIONS sets the executable's size, VARNOK_BENCH_FILES the number
// of generated files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "disc/image.h"
#include "installer/build.h"
#include "ppc_program.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game's own entry is not what is measured: it only answers --version.
const char* kMain = R"(#include <cstdio>
#include "ppc_recomp_shared.h"
int main() { std::printf("Varnok 1.0.4: %u functions\n", unsigned(guest::g_module.function_count)); }
)";

// Returns fallback only when the variable is unset; text that is not a number parses as 0 through
// strtoul.
unsigned env_number(const char* name, unsigned fallback) {
  const char* text = std::getenv(name);
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// State shared by every run of BM_BuildGame; a non-empty error means setup failed and each run
// skips.
struct Setup {
  installer::Package package;
  std::string image;
  std::string error;
};

Setup& setup() {
  // A function-local static initialised by a lambda, so the package and disc image are made once
  // per process, on first use; the object is never freed.
  static Setup* s = [] {
    auto* s = new Setup;
    const unsigned wanted = env_number("VARNOK_BENCH_INSTRUCTIONS", 600000);
    ppc_testing::Program built;
    // On failure only error is set; the package and image stay empty.
    if (!ppc_testing::build_large_program(VARNOK_BENCH_DATA, wanted, &built, &s->error)) return s;
    const fs::path root = fs::path(VARNOK_BENCH_DATA) / "pipeline-package";
    // The package folder is deleted and rebuilt at every process start.
    fs::remove_all(root);
    fs::create_directories(root / "sdk");
    fs::copy(VARNOK_SAMPLE_SDK "/include", root / "sdk" / "include", fs::copy_options::recursive);
    testing_support::write_text(root / "sdk" / "games" / "common" / "main.cpp", kMain);
    const fs::path game = root / "sdk" / "games" / "large";
    fs::create_directories(game / "config");
    fs::copy_file(built.symbols, game / "config" / "symbols.txt");
    // The generated-file count comes from VARNOK_BENCH_FILES, 64 when unset.
    testing_support::write_text(game / "recomp.toml", "[output]\nfile_count = " +
                                                          std::to_string(env_number("VARNOK_BENCH_FILES", 64)) + "\n");
    const std::string dol = testing_support::read_text(built.dol);
    s->image = (root / "large.iso").string();
    // The executable's bytes go into a disc image under game id VLRG01, with no other files.
    testing_support::write_disc(s->image, "VLRG01", std::vector<std::uint8_t>(dol.begin(), dol.end()), {});
    disc::Image disc;
    // The disc is opened only to compute the executable's SHA-1 for the game entry below.
    disc.open(s->image, nullptr);
    s->package.root = root;
    s->package.sdk_dir = root / "sdk";
    s->package.version = "1.0.4";
    s->package.cxx_flags = {"-std=c++20", "-O2"};
    s->package.common_sources = {"main.cpp"};
    s->package.game_sources = {};
    s->package.games = {{game, "VLRG01", "Large", disc::dol_sha1(disc), "varnok-large"}};
    return s;
  }();
  return *s;
}

void BM_BuildGame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  // Static, so it outlives each Arg run; the runs go in the order 1, 2, 4, 8, which puts the
  // one-job time in place before the others compare against it.
  static std::map<int, double> compile_seconds;
  const int jobs = static_cast<int>(state.range(0));
  std::map<std::string, Clock::time_point> at;
  std::string error;
  for (auto _ : state) {
    // Stamps the time whenever a reported line begins with a step name (rfind at position 0 is a
    // prefix test) and when a line contains " is ready: "; a later line with the same prefix
    // overwrites the earlier stamp.
    installer::Reporter reporter{[&](const std::string& line) {
                                   for (const char* step : {"Reading", "Recompiling", "Compiling", "Linking"})
                                     if (line.rfind(step, 0) == 0) at[step] = Clock::now();
                                   if (line.find(" is ready: ") != std::string::npos) at["done"] = Clock::now();
                                 },
                                 [](double) {}};
    installer::BuildOptions options;
    options.jobs = jobs;
    if (!installer::install_game(s.package, s.package.games[0], s.image, "g++", options, reporter, &error))
      return state.SkipWithError(error.c_str());
  }
  // Each step's time runs from its own stamp to the next step's stamp.
  auto seconds = [&](const char* from, const char* to) {
    return std::chrono::duration<double>(at[to] - at[from]).count();
  };
  const double total = seconds("Reading", "done");
  state.counters["read_s"] = seconds("Reading", "Recompiling");
  state.counters["recompile_s"] = seconds("Recompiling", "Compiling");
  state.counters["compile_s"] = seconds("Compiling", "Linking");
  state.counters["link_s"] = seconds("Linking", "done");
  // For example, a 30 s recompile in a 120 s build gives 25.
  state.counters["recompile_share_%"] = 100 * seconds("Recompiling", "Compiling") / total;
  compile_seconds[jobs] = seconds("Compiling", "Linking");
  // For example, 80 s of compiling with one job and 25 s with four gives 3.2; the counter is left
  // out while no one-job time is recorded.
  if (compile_seconds.count(1)) state.counters["compile_speedup"] = compile_seconds[1] / compile_seconds[jobs];
}
// One build per job count, so the stamps describe exactly that build.
BENCHMARK(BM_BuildGame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
