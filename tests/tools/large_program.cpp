// A large PowerPC executable for benchmarks: thousands of varied compiled functions
// (loops, compare chains, calls, structures, floating point, hardware registers), built
// once and kept in its folder for later runs.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ppc_program.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace ppc_testing {
namespace {

// Part of the stamp written below, so raising it makes a kept build no longer match and be
// rebuilt.
constexpr int kGeneratorVersion = 2;

// A small deterministic generator, so that every machine builds the same program.
struct Random {
  uint64_t state;
  uint32_t next() {
    // 64-bit linear congruential step wrapping by unsigned overflow; the top 31 bits are returned
    // as the result.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
  // n must be nonzero; int_callee only calls it with i of at least 1.
  uint32_t below(uint32_t n) { return next() % n; }
};

std::string format(const char* pattern, auto... values) {
  char text[2048];
  // snprintf cuts text past 2047 characters, so each generated function must fit.
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// Kinds 0, 1 and 6 are the ones whose prototype is int(int, int).
bool returns_int(int i) { return i % 7 == 0 || i % 7 == 1 || i % 7 == 6; }

// "fJ(" for an earlier function J of type int(int, int), or the helper "mix(".
std::string int_callee(int i, Random& r) {
  if (i == 0) return "mix(";
  int j = int(r.below(uint32_t(i)));
  while (!returns_int(j)) --j;
  return format("f%d(", j);
}

// The kind is i % 7, and each kind draws its constants from r, so the text of a function depends
// on every draw before it.
std::string function_text(int i, Random& r) {
  const std::string call = int_callee(i, r);
  switch (i % 7) {
    case 0:  // a loop over the global arrays
      // The masks keep indices inside the arrays: & 255 for g_words, & 127 for g_half, & 511 for
      // g_bytes.
      return format(
          "int f%d(int n, int k) {\n  int s = %u;\n  for (int i = 0; i < n; ++i) {\n"
          "    s += g_words[(i * %u + k) & 255] ^ (s >> %u);\n    if (s > %u) s -= g_half[i & 127] * %u;\n"
          "    g_bytes[(s + i) & 511] = (unsigned char)s;\n  }\n  return s + %sn - 1, s);\n}\n",
          i, r.below(1000), 1 + r.below(13), 1 + r.below(7), 1000 + r.below(9000), 1 + r.below(5), call.c_str());
    case 1:  // a compare chain in place of a table
      // Sparse case values, together with -fno-jump-tables at compile time, make the compiler test
      // x against each value.
      return format(
          "int f%d(int x, int y) {\n  switch (x) {\n    case 0: return y + %u;\n    case 1: return y * %u;\n"
          "    case 2: return g_words[y & 255];\n    case 3: return %sy, x);\n    case 5: return y - %u;\n"
          "    case 8: g_half[y & 127] = (short)x; return 0;\n    case 13: return y ^ %u;\n"
          "    case 21: return (y << 3) + g_bytes[x];\n    default: return -%u;\n  }\n}\n",
          i, r.below(100), 2 + r.below(9), call.c_str(), r.below(50), r.below(65536), 1 + r.below(9));
    case 2:  // structures through pointers
      return format(
          "void f%d(struct node* p, int k) {\n  while (p) {\n    p->a += k * %u;\n    p->b[k & 7] = p->a ^ %u;\n"
          "    p->c = (float)p->a * %u.5f + p->c;\n    if (p->b[(k + 1) & 7] > %u) { p->a -= %sk, p->a); }\n"
          "    p = p->next;\n    k += %u;\n  }\n}\n",
          i, 1 + r.below(30), r.below(4096), r.below(8), r.below(1000), call.c_str(), 1 + r.below(4));
    case 3:  // floating point
      return format(
          "float f%d(float x, float y) {\n  float s = x * %u.25f;\n  for (int i = 0; i < %u; ++i) {\n"
          "    s = s * y + g_floats[i & 63] - %u.0f;\n    if (s > %u.0f) s = s / (y + 1.5f);\n  }\n"
          "  g_floats[%u] = s;\n  return s + x * y;\n}\n",
          i, r.below(20), 3 + r.below(20), r.below(100), 100 + r.below(900), r.below(64));
    case 4:  // hardware registers and the write-gather pipe
      // Volatile keeps every access in the compiled code; 2 * and 4 * keep the offsets even and
      // word-aligned, as in 0x2000 + 2 * 5 = 0x200A.
      return format(
          "void f%d(unsigned v, int n) {\n  for (int i = 0; i < n; ++i) {\n"
          "    *(volatile unsigned char*)0xCC008000 = 0x%X;\n    *(volatile unsigned*)0xCC008000 = v + i;\n"
          "    *(volatile unsigned short*)0xCC00%04X = (unsigned short)(v >> %u);\n"
          "    v ^= *(volatile unsigned*)0xCC00%04X;\n  }\n  g_words[%u] = v;\n}\n",
          i, 0x40 + r.below(64), 0x2000 + 2 * r.below(0x800), 1 + r.below(15), 0x3000 + 4 * r.below(0x400),
          r.below(256));
    case 5:  // byte copies with mixing
      return format(
          "void f%d(unsigned char* d, const unsigned char* s, int n) {\n  unsigned h = %u;\n"
          "  for (int i = 0; i < n; ++i) {\n    h = h * %u + s[i];\n    d[i] = (unsigned char)(s[i] ^ (h >> %u));\n"
          "    if ((h & %u) == 0) d[i] += g_bytes[h & 511];\n  }\n  g_words[h & 255] = h;\n}\n",
          i, r.below(100000), 3 + 2 * r.below(50), r.below(24), 1 + r.below(255));
    default: {  // a function that calls several others
      // Four callees drawn one after another, each an earlier int function or mix.
      const std::string a = int_callee(i, r), b = int_callee(i, r), c = int_callee(i, r), d = int_callee(i, r);
      return format(
          "int f%d(int a, int b) {\n  int s = %sa, b);\n  if (s & %u) s += %sb, a);\n  else s -= %sa + %u, b);\n"
          "  for (int i = 0; i < (a & 7); ++i) s = s * %u + %si, s);\n  return s;\n}\n",
          i, a.c_str(), 1 + r.below(255), b.c_str(), c.c_str(), r.below(100), 2 + r.below(5), d.c_str());
    }
  }
}

// Every function's prototype, so that any function may call any other.
std::string prototype(int i) {
  // Each case must match the signature function_text writes for that kind, since every part
  // declares all prototypes beside its definitions.
  switch (i % 7) {
    case 0: return format("int f%d(int, int);\n", i);
    case 1: return format("int f%d(int, int);\n", i);
    case 2: return format("void f%d(struct node*, int);\n", i);
    case 3: return format("float f%d(float, float);\n", i);
    case 4: return format("void f%d(unsigned, int);\n", i);
    case 5: return format("void f%d(unsigned char*, const unsigned char*, int);\n", i);
    default: return format("int f%d(int, int);\n", i);
  }
}

// For example, 2500 functions go into part0.c to part2.c, the last holding 2000 to 2499.
constexpr int kFunctionsPerPart = 1000;

// The declarations every part shares.
std::string header(int functions) {
  // Globals are only declared here; main_text holds their one definition.
  std::string text =
      "struct node { int a; int b[8]; float c; struct node* next; };\n"
      "extern int g_words[256]; extern short g_half[128]; extern unsigned char g_bytes[512];\n"
      "extern float g_floats[64];\nint mix(int a, int b);\n";
  for (int i = 0; i < functions; ++i) text += prototype(i);
  return text;
}

// The part with the data, the helper and the entry point.
std::string main_text(int functions) {
  std::string text = header(functions) +
                     "int g_words[256]; short g_half[128]; unsigned char g_bytes[512]; float g_floats[64];\n"
                     "int mix(int a, int b) { return a * 3 + b; }\n"
                     "void _start(void) {\n  int s = 0;\n";
  // The stride 7 * 97 = 679 keeps i % 7 == 6, so each call targets an int(int, int) function: f6,
  // f685, f1364 and so on.
  for (int i = 6; i < functions; i += 7 * 97) text += format("  s += f%d(s, %d);\n", i, i);
  // The endless loop keeps _start from returning, as nothing calls it.
  text += "  g_words[0] = s;\n  for (;;) {}\n}\n";
  return text;
}

// The parts are compiled side by side, a few at a time.
bool compile_parts(const std::filesystem::path& dir, int functions, std::vector<std::string>* objects,
                   std::string* log) {
  // One generator with a fixed state, walked in increasing i across all parts, gives the same
  // sources for the same function count.
  Random r{0x5EED};
  const std::string shared = header(functions);
  std::vector<std::filesystem::path> sources;
  for (int first = 0; first < functions; first += kFunctionsPerPart) {
    std::string text = shared;
    for (int i = first; i < std::min(functions, first + kFunctionsPerPart); ++i) text += function_text(i, r);
    sources.push_back(dir / format("part%d.c", first / kFunctionsPerPart));
    testing_support::write_text(sources.back(), text);
    // objects[k] is the output for sources[k]; the workers index both alike.
    objects->push_back((dir / format("part%d.o", first / kFunctionsPerPart)).string());
  }
  // Each worker claims the next unclaimed part through the atomic counter until none remain; the
  // mutex guards ok and log.
  std::atomic<size_t> next{0};
  std::mutex mutex;
  bool ok = true;
  auto worker = [&] {
    for (size_t i; (i = next++) < sources.size();) {
      testing_support::Run run = testing_support::spawn(
          {"powerpc-linux-gnu-gcc", "-mcpu=750", "-O2", "-ffreestanding", "-fno-pic", "-fno-jump-tables",
           "-fno-inline", "-c", sources[i].string(), "-o", (*objects)[i]});
      // A failing part marks the build failed, but the other parts still compile and every
      // failure's output is logged.
      if (run.exit_code != 0) {
        std::lock_guard lock(mutex);
        ok = false;
        if (log) *log += run.out + run.err;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  return ok;
}

}  // namespace

bool build_large_program(const std::filesystem::path& dir, uint32_t min_instructions, Program* program,
                         std::string* log) {
  // The stamp records the generator version and the request; a build is reused only when it
  // matches and the DOL and symbol file exist.
  std::filesystem::create_directories(dir);
  const std::string stamp = format("version %d, at least %u instructions\n", kGeneratorVersion, min_instructions);
  const std::filesystem::path stamp_path = dir / "large.stamp";
  program->elf = dir / "large.elf";
  program->dol = dir / "large.dol";
  program->symbols = dir / "large.symbols.txt";
  std::error_code ec;
  if (std::filesystem::exists(stamp_path, ec) && testing_support::read_text(stamp_path) == stamp &&
      std::filesystem::exists(program->dol, ec) && std::filesystem::exists(program->symbols, ec)) {
    return true;
  }
  // Removed before rebuilding and written again only after success, so an interrupted build is
  // never taken as finished.
  std::filesystem::remove(stamp_path, ec);

  // About 40 instructions a function at -O2; grow until the text is large enough.
  int functions = int(min_instructions / 40) + 8;
  // For example, 100000 instructions start at 2508 functions, then 3762, 5643 and 8464 on the four
  // attempts.
  for (int attempt = 0; attempt < 4; ++attempt, functions = functions * 3 / 2) {
    std::vector<std::string> objects;
    if (!compile_parts(dir, functions, &objects, log)) return false;
    // The compiled parts are passed as extra arguments to the link of main.c.
    if (!build_program(dir, "large", {{"main.c", main_text(functions)}}, objects, program, log)) return false;
    const uintmax_t text_bytes = [&] {
      testing_support::Run run = testing_support::spawn({"powerpc-linux-gnu-size", "-A", program->elf.string()});
      const size_t at = run.out.find(".text");
      // stoull skips the spaces after ".text" and reads the section's size column.
      return at == std::string::npos ? uintmax_t{0} : std::stoull(run.out.substr(at + 5));
    }();
    // PowerPC instructions are 4 bytes each.
    if (text_bytes / 4 >= min_instructions) {
      testing_support::write_text(stamp_path, stamp);
      return true;
    }
  }
  if (log) *log += "the generated program stayed below the wanted size\n";
  return false;
}

}  // namespace ppc_testing
