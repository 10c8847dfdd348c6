// How much memory and time one compile job takes as the largest recompiled function
// grows. Each size is one guest function of about that many instructions (compiled C
// with branches, table loads and stores), recompiled into a file of its own, and that
// file compiled with the sample package's flags; the compiler's peak resident memory is
// taken from the kernel's accounting of the finished job.
//
//   function_size_bench [INSTRUCTIONS...]      (default: 2000 4000 8000 16000 32000)
//
// VARNOK_BENCH_MEMORY_LIMIT_MB caps the address space of each compile (default 8192), so
// that a size too large for the machine fails instead of exhausting it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/package.h"
#include "installer/process.h"
#include "ppc_program.h"
#include "recomp/config.h"
#include "recomp/dol.h"
#include "recomp/generate.h"
#include "recomp/program.h"
#include "recomp/symbols.h"

namespace {

namespace fs = std::filesystem;

// One guest function of `blocks` blocks of about a dozen instructions each: mostly
// branches with table loads and stores, every fourth block a small loop (a backward branch,
// so an interrupt check and a label), every eighth a switch (a jump table).
std::string guest_source(unsigned blocks) {
  std::string text = "int table[256];\nvolatile int sink;\n"
                     "__attribute__((noinline)) int big(int a, int b, int c) {\n";
  unsigned state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (unsigned i = 0; i < blocks; ++i) {
    char block[512];
    if (i % 8 == 7) {
      std::snprintf(block, sizeof block,
                    "  switch ((a ^ %u) & 7) {\n    case 0: b += %u; break;\n    case 1: c ^= a; break;\n"
                    "    case 2: a -= table[b & 255]; break;\n    case 3: b = c >> 2; break;\n"
                    "    case 4: c += %u; break;\n    case 5: table[c & 255] = a; break;\n    default: a += 1;\n  }\n",
                    next() & 255, next(), next());
    } else if (i % 4 == 3) {
      std::snprintf(block, sizeof block, "  for (int k = 0; k < (b & 7); ++k) a += table[(k + c + %u) & 255];\n",
                    next() & 255);
    } else {
      std::snprintf(block, sizeof block,
                    "  a += table[(b + %u) & 255] ^ c;\n  if (a > %u) b -= a >> %u; else c += b * %u;\n"
                    "  table[(a + c + %u) & 255] = b;\n",
                    next() & 255, next(), 1 + next() % 7, 1 + next() % 9, next() & 255);
    }
    text += block;
  }
  return text + "  return a ^ b ^ c;\n}\nvoid _start(void) { sink = big(1, 2, 3); for (;;) {} }\n";
}

struct Compile {
  double seconds = 0;
  long peak_kib = 0;
  int exit_code = -1;
};

// Runs the compile in a process of its own, so that its accounting of finished children
// holds this compile alone, with the address space capped.
Compile measure(const std::vector<std::string>& argv, unsigned long limit_mib) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const rlimit cap{limit_mib << 20, limit_mib << 20};
    ::setrlimit(RLIMIT_AS, &cap);
    const auto start = std::chrono::steady_clock::now();
    Compile result;
    result.exit_code = installer::run_process(argv, "").exit_code;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    result.peak_kib = usage.ru_maxrss;
    if (::write(fds[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  ::close(fds[1]);
  Compile result;
  if (::read(fds[0], &result, sizeof result) != sizeof result) result = {};
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)));
  if (sizes.empty()) sizes = {2000, 4000, 8000, 16000, 32000};
  const char* limit_text = std::getenv("VARNOK_BENCH_MEMORY_LIMIT_MB");
  const unsigned long limit_mib = limit_text ? std::strtoul(limit_text, nullptr, 10) : 8192;

  installer::Package package;
  std::string error;
  if (!installer::load_package(fs::path(VARNOK_SAMPLE_SDK).parent_path(), &package, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%12s %12s %14s %10s %12s\n", "instructions", "C++ bytes", "peak memory", "seconds", "KiB/instr");
  for (unsigned wanted : sizes) {
    const fs::path dir = fs::path(VARNOK_BENCH_DATA) / ("function-size-" + std::to_string(wanted));
    fs::create_directories(dir);
    ppc_testing::Program guest;
    std::string log;
    // About a dozen instructions a block at -O1; the exact count is what the model says.
    if (!ppc_testing::build_program(dir, "big", {{"big.c", guest_source(wanted / 12 + 1)}}, {"-O1"}, &guest, &log)) {
      std::fprintf(stderr, "%s\n", log.c_str());
      return 1;
    }
    recomp::Config config;
    config.dol = guest.dol.string();
    config.symbols = guest.symbols.string();
    config.directory = (dir / "generated").string();
    recomp::Dol dol;
    recomp::SymbolFile symbols;
    recomp::Program program;
    if (!dol.load(config.dol, &error) || !symbols.load(config.symbols, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    config.file_count = 64;  // far more files than functions: the big one has a file of its own
    if (!program.build(dol, &symbols, config, &error) || !recomp::generate(program, config.directory, nullptr, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::size_t index = 0;
    while (index < program.functions.size() && program.functions[index].name != "big") ++index;
    if (index == program.functions.size()) {
      std::fprintf(stderr, "no function big in %s\n", config.symbols.c_str());
      return 1;
    }
    const recomp::Function& big = program.functions[index];
    const unsigned instructions = (big.end - big.address) / 4;
    const fs::path source = dir / "generated" / ("ppc_recomp." + std::to_string(index) + ".cpp");

    std::vector<std::string> compile = {"g++"};
    compile.insert(compile.end(), package.cxx_flags.begin(), package.cxx_flags.end());
    compile.insert(compile.end(), {"-I" + (package.sdk_dir / "include").string(), "-I" + config.directory, "-c",
                                   source.string(), "-o", (dir / "big.o").string()});
    const Compile result = measure(compile, limit_mib);
    std::printf("%12u %12ju %11.0f MiB %10.1f %12.1f%s\n", instructions, static_cast<uintmax_t>(fs::file_size(source)),
                result.peak_kib / 1024.0, result.seconds, double(result.peak_kib) / instructions,
                result.exit_code == 0 ? "" : "  (failed)");
    std::fflush(stdout);
  }
  return 0;
}
