// Generated sources of compiled PowerPC programs must compile without a warning, with g++ and
// with clang++, against a runtime that declares exactly the interface the text relies on.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "ppc_program.h"
#include "recomp/generate.h"
#include "recomp/symbols.h"
#include "runtime_interface.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using emit_testing::dangling_gotos;
using testing_support::read_text;
using testing_support::spawn;
using testing_support::TempDir;

// A C program that supplies its own memcpy and memset and uses a switch, recursion, float and
// double arithmetic, 64-bit accumulation, calls through a function-pointer table, stores through
// fixed-address volatile pointers and a returned struct, so the generated sources cover many kinds
// of statement.
constexpr const char* kCProgram = R"(
typedef struct { int x, y; double weight; } Point;
typedef int (*Op)(int, int);

void* memcpy(void* d, const void* s, unsigned long n) {
  char* a = d; const char* b = s;
  while (n--) *a++ = *b++;
  return d;
}
void* memset(void* d, int c, unsigned long n) {
  char* a = d;
  while (n--) *a++ = (char)c;
  return d;
}

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static const Op kOps[] = {add, sub, mul};
volatile unsigned* const kFifo = (volatile unsigned*)0xCC008000;
volatile unsigned short* const kVideo = (volatile unsigned short*)0xCC002000;
Point points[16];
float gains[8] = {1.5f, 2.0f, 0.25f};
unsigned long long wide;

__attribute__((noinline)) int classify(int v) {
  switch (v) {
    case 0: return 11;
    case 1: return 23;
    case 2: return 5;
    case 3: return 99;
    case 4: return 42;
    case 5: return 7;
    case 6: return 13;
    default: return -1;
  }
}
__attribute__((noinline)) int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
__attribute__((noinline)) double blend(const Point* p, int n, float g) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += p[i].weight * g + (double)p[i].x / (p[i].y | 1);
  return sum;
}
__attribute__((noinline)) unsigned mix(unsigned a, unsigned b) {
  unsigned r = (a << 7) | (b >> 25);
  r ^= (a * 2654435761u) >> (b & 31);
  wide += (unsigned long long)a * b;
  return r + (unsigned)(wide >> 32) + __builtin_clz(b | 1);
}
__attribute__((noinline)) int apply(int which, int a, int b) { return kOps[which % 3](a, b); }
__attribute__((noinline)) void push(unsigned v) {
  *kFifo = v;
  *kFifo = v >> 16;
  kVideo[4] = (unsigned short)v;
}
__attribute__((noinline)) Point copy_point(int i) {
  Point p = points[i & 15];
  p.x += 1;
  return p;
}
void _start(void) {
  int total = 0;
  for (int i = 0; i < 20; ++i) total += classify(i) + apply(i, total, i);
  Point p = copy_point(total);
  points[3] = p;
  total += fib(10) + (int)blend(points, 16, gains[total & 7]);
  push(mix((unsigned)total, 77));
  for (;;) {}
}
)";

// Hand-written code for the forms a compiler seldom writes: a jump table found through a sized
// object, the program-counter load, conditional returns, calls through CTR, supervisor and
// cache instructions, a system call, rfi, an invalid word, a jump to no function, a call to
// an exception-return function and a function that ends in a call.
const std::string kAsmProgram = R"(
  .text
  .globl _start
  .type _start, @function
_start:
  stwu 1, -16(1)
  mflr 0
  stw 0, 20(1)
  li 3, 2
  bl dispatch
  bl init_thing
  bcl 20, 31, 1f
1:
  mflr 4
  lis 5, 0xCC00
  ori 5, 5, 0x8000
  stw 3, 0(5)
  lwz 6, 0x3000(5)
  li 7, 10
  mtctr 7
2:
  addi 3, 3, 1
  bdnz 2b
  cmpwi 3, 0
  beqlr
  .long 0
  twi 31, 0, 0
  sc
  lwz 0, 20(1)
  mtlr 0
  addi 1, 1, 16
  blr
  .size _start, . - _start

  .globl dispatch
  .type dispatch, @function
)" + std::string(ppc_testing::kTableDispatch) + R"(  b case_0
case_2:
  lis 12, fnptr@ha
  lwz 12, fnptr@l(12)
  mtctr 12
  bctrl
  bnelr
  bnectr
  ba 0x100
  .size dispatch, . - dispatch

  .globl init_thing
  .type init_thing, @function
init_thing:
  mfmsr 3
  mtmsr 3
  psq_l 1, -8(1), 0, 5
  psq_stx 1, 3, 4, 1, 2
  dcbz 0, 3
  fmadd 1, 2, 3, 4
  mfspr 5, 1008
  rfi
  .size init_thing, . - init_thing

  .globl tail
  .type tail, @function
tail:
  cmpwi 3, 0
  bne 1f
  b _start
1:
  beq dispatch
  bl dispatch
  .size tail, . - tail

  .globl after
  .type after, @function
after:
  blr
  .size after, . - after

  .data
  .type jump_table, @object
jump_table:
  .long case_0, case_1, case_2, case_1
  .size jump_table, . - jump_table
fnptr:
  .long after
)";

// Where one generation run put its files: include holds the runtime headers, folder the generated
// sources, and sources the sorted .cpp paths inside folder.
struct Generated {
  fs::path include;
  fs::path folder;
  std::vector<fs::path> sources;
};

// Linear search by name. A missing name records a non-fatal failure and yields 0, so the hooks
// computed from it are still set and the test goes on to report further errors.
uint32_t symbol_address(const recomp::SymbolFile& symbols, const std::string& name) {
  for (const recomp::Symbol& symbol : symbols.symbols)
    if (symbol.name == name) return symbol.address;
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

// Builds the program, generates its sources into dir/generated and lists the .cpp files.
Generated generate_from(const TempDir& dir, const ppc_testing::SourceFile& file,
                        const std::function<void(recomp::Config&, const recomp::SymbolFile&)>& setup) {
  Generated out;
  ppc_testing::Program built;
  std::string log;
  // On a failed build the empty result is returned, and expect_compiles then fails on its source
  // count instead of silently compiling nothing.
  if (!ppc_testing::build_program(dir.path(), "program", {file}, {}, &built, &log)) {
    ADD_FAILURE() << log;
    return out;
  }
  recomp::Dol dol;
  recomp::SymbolFile symbols;
  std::string error;
  EXPECT_TRUE(dol.load(built.dol.string(), &error)) << error;
  EXPECT_TRUE(symbols.load(built.symbols.string(), &error)) << error;
  recomp::Config config;
  // Four output files; expect_compiles relies on this through its count of five sources.
  config.file_count = 4;
  // Runs after the defaults are set and after the symbols load, so a setup can override file_count
  // and place hooks and patches at symbol addresses.
  if (setup) setup(config, symbols);
  recomp::Program program;
  EXPECT_TRUE(program.build(dol, &symbols, config, &error)) << error;
  out.folder = dir / "generated";
  out.include = dir / "include";
  EXPECT_TRUE(recomp::generate(program, out.folder.string(), nullptr, &error)) << error;
  // Writes the headers that declare the runtime interface, so a generated call to anything not
  // declared there fails to compile.
  emit_testing::write_runtime_headers(out.include);
  for (const auto& entry : fs::directory_iterator(out.folder))
    if (entry.path().extension() == ".cpp") out.sources.push_back(entry.path());
  // directory_iterator order is unspecified; sorting makes the compile order and the failure
  // messages repeatable.
  std::sort(out.sources.begin(), out.sources.end());
  return out;
}

void expect_compiles(const Generated& generated) {
  // With file_count 4 set in generate_from, five .cpp files are expected here; any other count
  // means generation went wrong.
  ASSERT_EQ(generated.sources.size(), 5u);
  for (const char* compiler : {"g++", "clang++"}) {
    for (const fs::path& source : generated.sources) {
      // -fsyntax-only checks the text without producing code, and -Werror with -pedantic-errors
      // turns every warning and extension into a nonzero exit, which the next line rejects.
      const testing_support::Run run =
          spawn({compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-pedantic-errors", "-I",
                 generated.include.string(), "-I", generated.folder.string(), source.string()});
      EXPECT_EQ(run.exit_code, 0) << compiler << " " << source.filename() << "\n" << run.out << run.err;
    }
  }
  // dangling_gotos must return an empty string for each file, meaning no goto names a label that
  // is absent.
  for (const fs::path& source : generated.sources)
    EXPECT_EQ(dangling_gotos(read_text(source)), "") << source.filename();
}

TEST(GeneratedSources, RuntimeInterfaceHasOneFunctionPerNonBranchRow) {
  int count = 0;
  // The count is the number of functions the runtime header declares. The finds check that three
  // exact signatures, one of them a templated memory access, appear in it.
  const std::string header = emit_testing::runtime_recomp_header(&count);
  EXPECT_EQ(count, 216);
  EXPECT_NE(header.find("template <class Access> void stwu(Context& ctx, u8* base, int rS, int rA, int d);"),
            std::string::npos);
  EXPECT_NE(header.find("void fmadd(Context& ctx, int frD, int frA, int frC, int frB, int rc);"), std::string::npos);
  EXPECT_NE(header.find("void twi(Context& ctx, u8* base, u32 address, int to, int rA, int simm);"), std::string::npos);
}

TEST(GeneratedSources, CompiledCProgramCompilesCleanly) {
  TempDir dir;
  const Generated generated = generate_from(dir, {"main.c", kCProgram}, {});
  expect_compiles(generated);
}

TEST(GeneratedSources, HandWrittenFormsCompileCleanly) {
  TempDir dir;
  const Generated generated =
      generate_from(dir, {"forms.S", kAsmProgram}, [](recomp::Config& config, const recomp::SymbolFile& symbols) {
        const uint32_t start = symbol_address(symbols, "_start");
        const uint32_t init = symbol_address(symbols, "init_thing");
        config.hooks[start + 4] = {start + 4, "before_mflr", false, false};
        config.hooks[start + 8] = {start + 8, "instead_of_store", true, false};
        config.hooks[init + 4] = {init + 4, "leave_early", false, true};
        config.hooks[init] = {init, "before_mflr", false, false};
        // Offset 0x4C is the twi, after nineteen earlier words of _start; the word written is the
        // one emit_test names kNop.
        config.patches[start + 0x4C] = 0x60000000;  // the twi
        config.exception_return.insert("init_thing");
        config.sda_base = 0x80400000;
      });
  expect_compiles(generated);
  std::string all;
  for (const fs::path& source : generated.sources) all += read_text(source);
  // Each string is what one hand-written form should produce: the switch for the sized jump table,
  // the bcl 20,31 block, the rfi hook, the check after calling the exception-return function, the
  // replacing hook, the invalid word, and the tail of a function that ends in a call.
  for (const char* expected : {"switch (ctx.ctr & ~3u) {", "(void)taken;", "::ppc::g_hooks.rfi(",
                               "if (ctx.exception_return) return;", "instead_of_store(ctx, base);",
                               "::ppc::fatal(\"invalid instruction 0x00000000u", "// falls through to "})
    EXPECT_NE(all.find(expected), std::string::npos) << expected;
}

TEST(GeneratedSources, ProgramWithoutFunctionsCompilesPedantically) {
  emit_testing::Fixture f;
  // A single function of one blr at the start of the text section, written to one file, so the
  // generated files are as small as they can be.
  f.config.functions.push_back({emit_testing::kText, 0, "nothing"});
  f.config.file_count = 1;
  f.build({{emit_testing::kText, {0x4E800020}}});
  TempDir dir;
  // A null error output; only the success result is checked.
  ASSERT_TRUE(recomp::generate(f.program, (dir / "generated").string(), nullptr, nullptr));
  emit_testing::write_runtime_headers(dir / "include");
  // Only these two files are compiled, and only with g++.
  for (const char* name : {"ppc_func_mapping.cpp", "ppc_recomp.0.cpp"}) {
    const testing_support::Run run =
        spawn({"g++", "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-pedantic-errors", "-I",
               (dir / "include").string(), "-I", (dir / "generated").string(), (dir / "generated" / name).string()});
    EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.err;
  }
}

}  // namespace
