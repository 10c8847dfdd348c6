// CPU-bound guest programs (a CRC over a large buffer, an integer sort, a
// single-precision matrix product) run three ways, side by side: recompiled through the
// project's pipeline and built with the package runtime, under qemu-ppc, and compiled
// natively for the host from the same C source with -O2 (and, as a scalar reference,
// with -O2 -fno-tree-vectorize, since the guest code has no vector unit to match).
// Times are the child process's CPU time (user + system), robust on a shared machine.
// Also: how many guest instructions per core-second the package's compiler and flags compile
// with the runtime.
// VARNOK_BENCH_REFERENCE names another package folder (the sample package of an earlier
// checkout, say): each program is then also built with that package's runtime and run in
// the same session, so that a change of the runtime is measured side by side, at the end in
// alternating runs (VARNOK_BENCH_ROUNDS of them, 20 by default). The large synthetic program
// is compiled in VARNOK_BENCH_COMPILE_ROUNDS alternating rounds (3 by default): one compile's
// time moves by a third between runs on a shared machine.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pipeline.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Timed {
  int exit_code = -1;
  std::string out;
  double cpu_seconds = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs argv with standard output into a pipe and returns its CPU time from wait4.
Timed run_timed(const std::vector<std::string>& argv) {
  Timed result;
  int out[2];
  if (::pipe(out) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);  // the game's status lines
    if (null >= 0) ::dup2(null, 2);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return result;
}

double children_cpu() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Variant {
  std::string name;
  std::vector<std::string> argv;
  double best = 0;
};

struct Workload {
  std::string name;
  std::string expected;
  std::vector<Variant> variants;  // recompiled, qemu, native, native scalar[, reference]
};

fs::path reference_package() {
  const char* reference = std::getenv("VARNOK_BENCH_REFERENCE");
  return reference && *reference ? fs::path(reference) : fs::path();
}

testing_support::TempDir* g_dir = nullptr;

// VARNOK_BENCH_KEEP names a folder to build in and keep (for reading the generated code
// and its assembly); otherwise a temporary folder.
fs::path work_dir() {
  if (const char* keep = std::getenv("VARNOK_BENCH_KEEP"); keep && *keep) {
    fs::create_directories(keep);
    return keep;
  }
  g_dir = new testing_support::TempDir;
  return g_dir->path();
}
std::vector<Workload> g_workloads;

bool compile_native(const fs::path& source, const fs::path& out, bool scalar, std::string* log) {
  const fs::path game = e2e::package_root() / "game";
  std::vector<std::string> argv = {"gcc", "-O2", "-DVARNOK_HOSTED", "-I" + game.string()};
  if (scalar) argv.push_back("-fno-tree-vectorize");
  argv.insert(argv.end(), {fs::path(VARNOK_BENCH_DIR "/native_shim.c").string(), (game / "print.c").string(),
                           source.string(), "-o", out.string()});
  const testing_support::Run run = testing_support::spawn(argv);
  *log += run.out + run.err;
  return run.exit_code == 0;
}

// The CPU time of compiling the generated sources one after another, as one core would.
double compile_seconds(const e2e::NativeGame& game) {
  const double before = children_cpu();
  for (const fs::path& source : game.generated_sources) {
    std::vector<std::string> argv = game.compile_command;
    argv.insert(argv.end(), {"-c", source.string(), "-o", "/dev/null"});
    testing_support::spawn(argv);
  }
  return children_cpu() - before;
}

// Guest instructions per core-second, from the best and the median of the rounds' times.
void report_compile_speed(const std::string& label, const e2e::NativeGame& game, std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const double best = seconds.front(), median = seconds[seconds.size() / 2];
  const auto rate = [&](double cpu) { return cpu > 0 ? static_cast<double>(game.stats.instructions) / cpu : 0.0; };
  std::printf("compile %-26s %6llu guest instructions (%llu checked accesses), %zu files, %zu round(s): best %.2f "
              "core-s, %.0f instructions per core-second; median %.2f core-s, %.0f\n",
              label.c_str(), static_cast<unsigned long long>(game.stats.instructions),
              static_cast<unsigned long long>(game.stats.checked_accesses), game.generated_sources.size(),
              seconds.size(), best, rate(best), median, rate(median));
}

// Compiles each build `rounds` times, the builds taking turns (and which goes first
// alternating), so that all see the same machine load.
void compare_compile_speed(const std::vector<std::pair<std::string, const e2e::NativeGame*>>& builds, int rounds) {
  std::vector<std::vector<double>> seconds(builds.size());
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < builds.size(); ++k) {
      const size_t i = round % 2 == 0 ? k : builds.size() - 1 - k;
      seconds[i].push_back(compile_seconds(*builds[i].second));
    }
  for (size_t i = 0; i < builds.size(); ++i) report_compile_speed(builds[i].first, *builds[i].second, seconds[i]);
}

int env_int(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// The same guest program built with the reference package's runtime and flags.
bool build_reference(const fs::path& dir, const std::string& name, const e2e::GuestBuild& guest,
                     e2e::NativeGame* reference, std::string* log) {
  e2e::BuildSettings settings;
  settings.package = reference_package();
  return e2e::build_native(dir, name, guest.dol, guest.symbols, settings, reference, log);
}

// A large synthetic program for the compile-speed figure: many functions with loops,
// branches, calls, memory and floating point, as game code has.
std::string synthetic_source(int functions) {
  std::string s = "#include \"print.h\"\nstatic unsigned g_v[256];\nstatic float g_f[256];\n";
  for (int i = 0; i < functions; ++i) {
    const std::string n = std::to_string(i);
    s += "__attribute__((noinline)) unsigned f" + n + "(unsigned a, unsigned b) {\n";
    s += "  unsigned s = a * " + std::to_string(2 * i + 3) + "u + b;\n";
    s += "  for (unsigned k = 0; k < (a & 15u); ++k) {\n";
    s += "    s ^= g_v[(s + k) & 255u] >> (k & 7u);\n";
    s += "    if (s & " + std::to_string(1 << (i % 5)) + "u) s += b << 3; else s -= a >> 2;\n";
    s += "    g_f[k & 255u] = g_f[(k + " + n + ") & 255u] * 0.5f + (float)(int)(s & 1023u);\n";
    s += "  }\n";
    if (i > 0) s += "  if (s % 7u == 3u) s += f" + std::to_string(i - 1) + "(s, a ^ b);\n";
    s += "  g_v[s & 255u] = s;\n  return s ^ (unsigned)(int)g_f[a & 255u];\n}\n";
  }
  s += "int main(void) { print_hex(f" + std::to_string(functions - 1) + "(5u, 7u)); print(\"\\n\"); return 0; }\n";
  return s;
}

bool prepare(std::string* log) {
  const fs::path dir = work_dir();
  for (const char* name : {"crc", "sort", "matmul"}) {
    const fs::path source = fs::path(VARNOK_BENCH_DIR) / "programs" / (std::string(name) + ".c");
    e2e::GuestBuild guest;
    if (!e2e::build_guest(dir, {name, {source.string()}}, &guest, log)) return false;
    e2e::NativeGame game;
    if (!e2e::build_native(dir, name, guest.dol, guest.symbols, {}, &game, log)) return false;
    const fs::path native = dir / (std::string(name) + ".native");
    const fs::path scalar = dir / (std::string(name) + ".native-scalar");
    if (!compile_native(source, native, false, log) || !compile_native(source, scalar, true, log)) return false;
    Workload w;
    w.name = name;
    w.expected = run_timed({native.string()}).out;
    w.variants = {{"recompiled", {game.program.string(), "--user-dir", (dir / "user").string(), game.image.string()}},
                  {"qemu-ppc", {"qemu-ppc", guest.elf.string()}},
                  {"native -O2", {native.string()}},
                  {"native -O2 scalar", {scalar.string()}}};
    g_workloads.push_back(std::move(w));
    std::vector<std::pair<std::string, const e2e::NativeGame*>> builds = {{name, &game}};
    e2e::NativeGame reference;
    if (!reference_package().empty()) {
      const std::string reference_name = std::string(name) + "-reference";
      if (!build_reference(dir, reference_name, guest, &reference, log)) return false;
      g_workloads.back().variants.push_back(
          {"reference runtime", {reference.program.string(), "--user-dir", (dir / "user").string(), reference.image.string()}});
      builds.push_back({reference_name, &reference});
    }
    compare_compile_speed(builds, 1);
    if (!g_dir) {  // a kept folder: write down how its generated sources were compiled
      std::string command;
      for (const std::string& a : game.compile_command) command += "'" + a + "' ";
      testing_support::write_text(dir / (std::string(name) + ".compile"), command + "\n");
    }
  }
  testing_support::write_text(dir / "synthetic.c", synthetic_source(400));
  e2e::GuestBuild guest;
  e2e::NativeGame game;
  if (!e2e::build_guest(dir, {"synthetic", {(dir / "synthetic.c").string()}}, &guest, log) ||
      !e2e::build_native(dir, "synthetic", guest.dol, guest.symbols, {}, &game, log))
    return false;
  std::vector<std::pair<std::string, const e2e::NativeGame*>> builds = {{"synthetic (400 functions)", &game}};
  e2e::NativeGame reference;
  if (!reference_package().empty()) {
    if (!build_reference(dir, "synthetic-reference", guest, &reference, log)) return false;
    builds.push_back({"synthetic, reference", &reference});
  }
  compare_compile_speed(builds, std::max(1, env_int("VARNOK_BENCH_COMPILE_ROUNDS", 3)));
  return true;
}

void run_variant(benchmark::State& state, Workload* w, Variant* v) {
  for (auto _ : state) {
    const Timed t = run_timed(v->argv);
    if (t.out != w->expected || t.exit_code != 0) {
      state.SkipWithError("the program's output differs from the native build's");
      break;
    }
    state.SetIterationTime(t.cpu_seconds);
    if (v->best == 0 || t.cpu_seconds < v->best) v->best = t.cpu_seconds;
  }
}

// The recompiled program and the reference runtime's build in alternating runs (which goes
// first alternates too), so that both see the same machine load: the best time of each and
// the median of the per-round ratios.
void compare_with_reference(const Workload& w, int rounds) {
  const Variant& ours = w.variants[0];
  const Variant& reference = w.variants[4];
  std::vector<double> ratios;
  double best_ours = 0, best_reference = 0;
  for (int round = 0; round < rounds; ++round) {
    double t[2];
    for (int k = 0; k < 2; ++k) {
      const bool first_ours = round % 2 == 0;
      const Variant& v = (k == 0) == first_ours ? ours : reference;
      const Timed timed = run_timed(v.argv);
      if (timed.out != w.expected) {
        std::printf("%s %s: the output differs from the native build's\n", w.name.c_str(), v.name.c_str());
        return;
      }
      t[&v == &ours ? 0 : 1] = timed.cpu_seconds;
    }
    if (best_ours == 0 || t[0] < best_ours) best_ours = t[0];
    if (best_reference == 0 || t[1] < best_reference) best_reference = t[1];
    ratios.push_back(t[0] / t[1]);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("%-7s side by side, %d alternating rounds: recompiled %8.1f ms, reference runtime %8.1f ms (best); "
              "ratio %.3f (best times), %.3f (median of rounds)\n",
              w.name.c_str(), rounds, best_ours * 1e3, best_reference * 1e3, best_ours / best_reference,
              ratios[ratios.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string log;
  if (!prepare(&log)) {
    std::fprintf(stderr, "%s\n", log.c_str());
    return 1;
  }
  for (Workload& w : g_workloads)
    for (Variant& v : w.variants)
      benchmark::RegisterBenchmark((w.name + "/" + v.name).c_str(), run_variant, &w, &v)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nbest CPU time of 5 runs (ms), and the recompiled program against each\n");
  for (const Workload& w : g_workloads) {
    const double recompiled = w.variants[0].best;
    std::printf("%-7s recompiled %8.1f | qemu-ppc %8.1f (%.2fx faster) | native %8.1f (%.2fx of it) | native scalar "
                "%8.1f (%.2fx of it)\n",
                w.name.c_str(), recompiled * 1e3, w.variants[1].best * 1e3, w.variants[1].best / recompiled,
                w.variants[2].best * 1e3, recompiled / w.variants[2].best, w.variants[3].best * 1e3,
                recompiled / w.variants[3].best);
    if (w.variants.size() > 4)
      std::printf("%-7s reference runtime %8.1f: the recompiled program takes %.3fx its time\n", w.name.c_str(),
                  w.variants[4].best * 1e3, recompiled / w.variants[4].best);
  }
  if (!reference_package().empty()) {
    std::printf("\n");
    for (const Workload& w : g_workloads) compare_with_reference(w, std::max(1, env_int("VARNOK_BENCH_ROUNDS", 20)));
  }
  benchmark::Shutdown();
  delete g_dir;
  return 0;
}
