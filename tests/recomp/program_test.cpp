// The program model: functions from symbols and configuration, their identifiers,
// secondary entries, instruction words and the memory classes of guest addresses.
#include "recomp/program.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "gekko/ops.h"
#include "model_support.h"
#include "support/temp_dir.h"

namespace {

using gekko::Op;
using model_testing::make_dol;
using model_testing::symbols_from;
using recomp::AccessKind;

// PowerPC nop (ori 0,0,0) and blr, the return through the link register.
constexpr uint32_t kNop = 0x60000000;
constexpr uint32_t kBlr = 0x4E800020;

using Row = std::tuple<uint32_t, uint32_t, std::string, std::string>;  // address, end, name, identifier

// Flattens the functions in the model's own order so that a whole build can be checked with one
// comparison.
std::vector<Row> rows(const recomp::Program& program) {
  std::vector<Row> out;
  for (const recomp::Function& f : program.functions) out.emplace_back(f.address, f.end, f.name, f.identifier);
  return out;
}

// From the table: plain names that are not reserved keep their form (Foo, _foo, char8_t), and
// other characters become underscores (foo.bar$1 gives foo_bar_1). Keywords, double underscores,
// names the generated code uses, and a leading underscore before a capital (as $Foo becomes) gain
// the address as eight uppercase hex digits. A leading underscore is then replaced by f_, and an
// empty name becomes fn_ plus the address.
TEST(SanitizeIdentifier, Cases) {
  struct Case {
    const char* name;
    uint32_t address;
    const char* identifier;
  };
  const Case cases[] = {
      {"main", 0x80003100, "main_80003100"},
      {"__init", 0x80003100, "f_init_80003100"},
      {"$Foo", 0x80003100, "f_Foo_80003100"},
      {"1x", 0x80003100, "_1x"},
      {"", 0x8000ABC0, "fn_8000ABC0"},
      {"int", 0x80003100, "int_80003100"},
      {"Foo", 0x80003100, "Foo"},
      {"a__b", 0x80003100, "a_b_80003100"},
      {"_foo", 0x80003100, "_foo"},
      {"foo.bar$1", 0x80003100, "foo_bar_1"},
      {"char8_t", 0x80003100, "char8_t"},
      {"xor_eq", 0x80003100, "xor_eq_80003100"},
      {"guest", 0x80003100, "guest_80003100"},
      {"caf\xC3\xA9", 0x80003100, "caf__80003100"},
      // Names the generated code declares or uses itself.
      {"taken", 0x80003100, "taken_80003100"},
      {"target", 0x80003100, "target_80003100"},
      {"entry_lr", 0x80003100, "entry_lr_80003100"},
      {"entry_sp", 0x80003100, "entry_sp_80003100"},
      {"g_module", 0x80003100, "g_module_80003100"},
      {"kFunctions", 0x80003100, "kFunctions_80003100"},
      {"kPatches", 0x80003100, "kPatches_80003100"},
      {"PPC_FUNC_IMPL", 0x80003100, "PPC_FUNC_IMPL_80003100"},
      {"PPC_WEAK_FUNC", 0x80003100, "PPC_WEAK_FUNC_80003100"},
      {"PPC_EXTERN_FUNC", 0x80003100, "PPC_EXTERN_FUNC_80003100"},
      {"PPC_HOOK", 0x80003100, "PPC_HOOK_80003100"},
      {"PPC_TRACE_ENTER", 0x80003100, "PPC_TRACE_ENTER_80003100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recomp::sanitize_identifier(c.name, c.address), c.identifier) << c.name;
  }
}

// Each region's first and last address is paired with an address just outside it. For example,
// 0x83FFFFFF is Ram while 0x84000000 is Checked, and 0xCC007FFC and 0xCC009000 are Mmio around the
// GatherPipe window.
TEST(ClassifyAddress, MemoryMap) {
  const std::pair<uint32_t, AccessKind> cases[] = {
      {0x80000000, AccessKind::Ram},        {0x83FFFFFF, AccessKind::Ram},
      {0xC0000000, AccessKind::Ram},        {0xC3FFFFFF, AccessKind::Ram},
      {0xE0000000, AccessKind::Ram},        {0xE0003FFF, AccessKind::Ram},
      {0x84000000, AccessKind::Checked},    {0xE0004000, AccessKind::Checked},
      {0x7FFFFFFF, AccessKind::Checked},    {0xC4000000, AccessKind::Checked},
      {0x00000000, AccessKind::Checked},    {0xCC010000, AccessKind::Checked},
      {0xCC008000, AccessKind::GatherPipe}, {0xCC008FFF, AccessKind::GatherPipe},
      {0xCC007FFC, AccessKind::Mmio},       {0xCC009000, AccessKind::Mmio},
      {0xCC000000, AccessKind::Mmio},       {0xCC00FFFF, AccessKind::Mmio},
      {0xC8000000, AccessKind::Mmio},       {0xC8FFFFFF, AccessKind::Mmio},
      {0xC9000000, AccessKind::Checked},
  };
  for (const auto& [address, kind] : cases) {
    EXPECT_EQ(recomp::classify_address(address), kind) << std::hex << address;
  }
  EXPECT_STREQ(recomp::access_kind_name(AccessKind::Ram), "Ram");
  EXPECT_STREQ(recomp::access_kind_name(AccessKind::Mmio), "Mmio");
  EXPECT_STREQ(recomp::access_kind_name(AccessKind::GatherPipe), "GatherPipe");
  EXPECT_STREQ(recomp::access_kind_name(AccessKind::Checked), "Checked");
  // An enum value outside the named ones falls back to the name Checked.
  EXPECT_STREQ(recomp::access_kind_name(static_cast<AccessKind>(7)), "Checked");
}

// Symbols and [[function]] entries together, with each kind of warning.
TEST(ProgramBuild, FunctionsFromSymbolsAndConfiguration) {
  // 64 words give text 0x80003100 to 0x80003200, and four data words give data 0x80100000 to
  // 0x80100010.
  const recomp::Dol dol = make_dol(std::vector<uint32_t>(64, kNop), 0x80003100, {1, 2, 3, 4}, 0x80100000);
  // The symbols cover repeats at one address, where the later size 0x2C wins for table, and an
  // object of size 0 that is still recorded. An unsized object, a label, a zero-size function and
  // a function in data are also present. A second a sits at a new address and tail runs past the
  // text end.
  const recomp::SymbolFile symbols = symbols_from(
      "a = .text:0x80003100; // type:function size:0x10\n"
      "b = .text:0x80003110; // type:function size:0x8\n"
      "table = .data:0x80100000; // type:object size:0x28\n"
      "table = .data:0x80100000; // type:object size:0x2C\n"
      "empty = .data:0x80100008; // type:object size:0x0\n"
      "unsized = .data:0x8010000C; // type:object\n"
      "label = .text:0x80003118; // type:label\n"
      "zero = .text:0x80003180; // type:function size:0x0\n"
      "datafn = .data:0x80100000; // type:function size:0x8\n"
      "tail = .text:0x800031FC; // type:function size:0x8\n"
      "int = .text:0x80003120; // type:function size:0x10\n"
      "a = .text:0x80003130; // type:function size:0x20\n"
      "late = .text:0x80003140; // type:function size:0x8\n");
  recomp::Config config;
  config.functions = {
      {0x80003110, 0x10, ""},          // b: the entry's range, the symbol's name
      {0x80003160, 0x8, "named"},      // a function of its own
      {0x80003168, 0, "empty_range"},  // bad range
      {0x80003172, 0x8, "odd"},        // bad range
      {0x80003178, 0x6, "odd_end"},    // bad range
      {0x80200000, 0x8, "nowhere"},    // not in a text section
      {0x80003120, 0x10, "renamed"},   // replaces the name int
      {0x800031F0, 0xFFFFFFF0, "wraps"},  // end below the address: bad range
  };
  recomp::Program program;
  std::string error;
  ASSERT_TRUE(program.build(dol, &symbols, config, &error)) << error;

  // tail at 0x800031FC with size 8 would end at 0x80003204 and stops at 0x80003200. The second a,
  // 0x20 long, would end at 0x80003150 and stops at 0x80003140.
  const std::vector<Row> expected = {
      {0x80003100, 0x80003110, "a", "a"},
      {0x80003110, 0x80003120, "b", "b"},
      {0x80003120, 0x80003130, "renamed", "renamed"},
      {0x80003130, 0x80003140, "a", "a_80003130"},  // cut at late's start
      {0x80003140, 0x80003148, "late", "late"},
      {0x80003160, 0x80003168, "named", "named"},
      {0x800031FC, 0x80003200, "tail", "tail"},  // clamped to the section
  };
  EXPECT_EQ(rows(program), expected);
  // The overlap warning names the function by its identifier a_80003130, not its name. The entries
  // that only widen b or rename int give no warning.
  const std::vector<std::string> warnings = {
      "function zero has size 0; skipped",
      "function datafn is not in a text section; skipped",
      "function a_80003130 overlaps late; truncated",
      "function empty_range has a bad range; skipped",
      "function odd has a bad range; skipped",
      "function odd_end has a bad range; skipped",
      "function wraps has a bad range; skipped",
      "function nowhere is not in a text section; skipped",
  };
  EXPECT_EQ(program.warnings, warnings);
  // unsized gets no entry, so object_size reports nullopt rather than 0, which would claim a known
  // empty object.
  EXPECT_EQ(program.objects, (std::map<uint32_t, uint32_t>{{0x80100000, 0x2C}, {0x80100008, 0}}));
  EXPECT_EQ(program.object_size(0x80100000), 0x2Cu);
  EXPECT_EQ(program.object_size(0x80100008), 0u);
  EXPECT_EQ(program.object_size(0x8010000C), std::nullopt);
  // function_at matches only exact start addresses; 0x80003104 lies inside a and gives null.
  for (size_t i = 0; i < program.functions.size(); ++i) {
    EXPECT_EQ(program.function_at(program.functions[i].address), &program.functions[i]);
  }
  EXPECT_EQ(program.function_at(0x80003104), nullptr);

  // A second build on the same object starts afresh.
  recomp::Config only_one;
  only_one.functions = {{0x80003100, 4, "solo"}};
  // A null symbol file is accepted, and the rebuild clears the functions, warnings and objects of
  // the first build.
  ASSERT_TRUE(program.build(dol, nullptr, only_one, &error));
  EXPECT_EQ(rows(program), (std::vector<Row>{{0x80003100, 0x80003104, "solo", "solo"}}));
  EXPECT_TRUE(program.warnings.empty());
  EXPECT_TRUE(program.objects.empty());
}

TEST(ProgramBuild, NothingToMakeFunctionsOf) {
  const recomp::Dol dol = make_dol({kBlr}, 0x80003100, {0}, 0x80100000);
  const recomp::SymbolFile symbols = symbols_from(
      "obj = .data:0x80100000; // type:object size:0x4\n"
      "lbl = .text:0x80003100; // type:label\n");
  recomp::Config config;
  recomp::Program program;
  std::string error;
  // An object and a label yield no candidate function, so the build fails, yet the object is still
  // recorded.
  EXPECT_FALSE(program.build(dol, &symbols, config, &error));
  EXPECT_EQ(error, "no functions: provide a symbols file or [[function]] entries");
  EXPECT_TRUE(program.functions.empty());
  EXPECT_EQ(program.objects.size(), 1u);
  EXPECT_FALSE(program.build(dol, nullptr, config, nullptr));

  // Candidates that are all skipped still make a successful build.
  config.functions = {{0x80003100, 0, "bad"}};
  // The build fails only when there is no candidate at all; a candidate that is then rejected
  // still counts.
  EXPECT_TRUE(program.build(dol, nullptr, config, &error));
  EXPECT_TRUE(program.functions.empty());
  EXPECT_EQ(program.warnings, std::vector<std::string>{"function bad has a bad range; skipped"});
}

// Symbol files that would give a program that cannot run as meant say so in the warnings
// (which the report keeps): two different functions at one address, and a file whose
// lines end in carriage returns alone, which reads as one line.
TEST(ProgramBuild, SuspectSymbolFilesAreWarnedAbout) {
  const recomp::Dol dol = make_dol(std::vector<uint32_t>(16, kBlr));
  // The fourth line holds a lone carriage return, so d is part of c's line and never becomes a
  // symbol.
  recomp::SymbolFile symbols = symbols_from(
      "a = .text:0x80003100; // type:function size:0x8\n"
      "b = .text:0x80003100; // type:function size:0x10\n"
      "b = .text:0x80003100; // type:function size:0x10\n"  // the same again: nothing to say
      "c = .text:0x80003110; // type:function size:0x4\rd = .text:0x80003120; // type:function size:0x4\r\n");
  recomp::Config config;
  recomp::Program program;
  std::string error;
  ASSERT_TRUE(program.build(dol, &symbols, config, &error)) << error;
  EXPECT_EQ(program.warnings,
            (std::vector<std::string>{
                "line 4: a carriage return inside the line; lines must end in line feeds, so what follows it is "
                "not read as symbols of its own",
                "functions a and b both start at 80003100; a is dropped",
            }));
  // b, the later and longer of the two at 0x80003100, keeps its 0x10 range. d is absent.
  EXPECT_EQ(rows(program), (std::vector<Row>{{0x80003100, 0x80003110, "b", "b"}, {0x80003110, 0x80003114, "c", "c"}}));
}

// A configured jump table is read entry by entry, so it must lie inside one section.
TEST(ProgramBuild, JumpTablesMustFitInsideASection) {
  // The data section is 16 bytes, 0x80100000 to 0x80100010. Four entries fit and five do not, so
  // each entry takes 4 bytes, and a count of 0 at 0x8010000C is accepted.
  const recomp::Dol dol = make_dol(std::vector<uint32_t>(8, kBlr), 0x80003100, {1, 2, 3, 4}, 0x80100000);
  recomp::Config config;
  config.functions = {{0x80003100, 0x20, "f"}};
  recomp::Program program;
  std::string error;
  config.jump_tables = {{0x80003110, 0x80100000, 4}, {0x80003114, 0x8010000C, 0}};
  EXPECT_TRUE(program.build(dol, nullptr, config, &error)) << error;
  // The second count makes a byte size that overflows 32 bits and is still refused. The third
  // table lies in no section.
  const std::pair<recomp::JumpTableOverride, std::string> refused[] = {
      {{0x80003110, 0x80100000, 5}, "[[jump_table]] at 80003110: the table at 80100000 with count 5"},
      {{0x80003110, 0x80100004, 0xFFFFFFFF}, "[[jump_table]] at 80003110: the table at 80100004 with count 4294967295"},
      {{0x80003110, 0x80200000, 1}, "[[jump_table]] at 80003110: the table at 80200000 with count 1"},
  };
  for (const auto& [table, expected] : refused) {
    config.jump_tables = {table};
    EXPECT_FALSE(program.build(dol, nullptr, config, &error));
    EXPECT_EQ(error, expected + " does not fit inside one section of the executable");
  }
}

// Every identifier is unique, also against names that look like the rewritten forms, and
// against the hook functions that share the generated namespace.
TEST(ProgramBuild, IdentifiersAreUnique) {
  // 32 words give text 0x80003100 to 0x80003180.
  const recomp::Dol dol = make_dol(std::vector<uint32_t>(32, kBlr));
  recomp::Config config;
  // In address order, the first foo keeps its name. At 0x8000310C, foo and foo_8000310C are taken,
  // and so is foo_8000310C_2, so the counter reaches _3. At 0x8000311C, the rewritten int_8000311C
  // is taken, so the address is appended again.
  config.functions = {
      {0x80003100, 4, "foo"},
      {0x80003104, 4, "foo_8000310C"},
      {0x80003108, 4, "foo_8000310C_2"},
      {0x8000310C, 4, "foo"},
      {0x80003110, 4, "foo"},
      {0x80003114, 4, "int"},
      {0x80003118, 4, "int_8000311C"},
      {0x8000311C, 4, "int"},
      {0x80003120, 4, "OSReport"},
      {0x80003124, 4, ""},
      {0x80003128, 4, "fn_80003124"},
  };
  // The hook takes the name OSReport, so the function named OSReport at 0x80003120 gets the
  // address suffix.
  config.hooks[0x80003100] = recomp::Hook{0x80003100, "OSReport", false, false};
  recomp::Program program;
  ASSERT_TRUE(program.build(dol, nullptr, config, nullptr));
  std::vector<std::string> identifiers;
  for (const recomp::Function& f : program.functions) identifiers.push_back(f.identifier);
  const std::vector<std::string> expected = {
      "foo",          "foo_8000310C", "foo_8000310C_2", "foo_8000310C_3", "foo_80003110", "int_80003114",
      "int_8000311C", "int_8000311C_8000311C", "OSReport_80003120", "fn_80003124", "fn_80003124_80003128",
  };
  EXPECT_EQ(identifiers, expected);
  // Converting to a set loses no element, so no identifier repeats.
  EXPECT_EQ(std::set<std::string>(identifiers.begin(), identifiers.end()).size(), identifiers.size());
}

TEST(ProgramBuild, SecondaryEntriesAtBranchesIntoOtherFunctions) {
  // Offsets are relative to the branching instruction unless absolute is set, and link makes the
  // branch a call.
  auto b = [](int64_t offset, bool absolute = false, bool link = false) {
    return gekko::encode(Op::b, {offset, absolute, link});
  };
  // 48 words: text 0x80003100 to 0x800031C0, with f1, f2 and f3 each 0x20 long per the symbols
  // below.
  std::vector<uint32_t> text(48, kNop);
  // f1, 0x80003100 - 0x80003120
  text[0] = b(0x48, false, true);                          // bl into f2: entry at 0x80003148
  text[1] = b(0x3C);                                        // b to f2's start: nothing
  text[2] = b(0x1000);                                      // b to no function: nothing
  text[3] = b(4, false, true);                              // bl inside f1: nothing
  text[4] = gekko::encode(Op::bc, {12, 2, 0x60, 0, 0});     // beq into f3: entry at 0x80003170
  text[5] = b(0x8000314C - 0x80003114, false, false);       // second branch to 0x8000314C
  text[6] = gekko::encode(Op::bc, {20, 0, 0x48, 0, 1});     // bcl to f3's start: nothing
  text[7] = kBlr;
  // f2, 0x80003140 - 0x80003160
  text[16] = b(0x80003110 - 0x80003140);                    // back into f1: entry at 0x80003110
  // 0x8000314C already becomes an entry through text[5]; this branch does not add a second one.
  text[18] = b(0x8000314C - 0x80003148);                    // inside f2 itself
  text[23] = kBlr;
  // f3, 0x80003160 - 0x80003180
  text[28] = b(0x80003104 - 0x80003170);                    // into f1: entry at 0x80003104
  text[31] = kBlr;
  // 0x80003180 onwards belongs to no function.
  text[32] = b(0x80003118 - 0x80003180);

  const recomp::Dol dol = make_dol(text);
  // inner and shadow both label 0x80003170 and only inner names the entry. The label f2 at
  // 0x80003148 gives that entry the name f2 and identifier f2_80003148.
  const recomp::SymbolFile symbols = symbols_from(
      "f1 = .text:0x80003100; // type:function size:0x20\n"
      "f2 = .text:0x80003140; // type:function size:0x20\n"
      "f3 = .text:0x80003160; // type:function size:0x20\n"
      "inner = .text:0x80003170; // type:label\n"
      "shadow = .text:0x80003170; // type:label\n"
      "f2 = .text:0x80003148; // type:label\n");
  recomp::Config config;
  recomp::Program program;
  ASSERT_TRUE(program.build(dol, &symbols, config, nullptr));
  // The symbol functions come first, then the secondary entries in address order. Each entry runs
  // to the end of the function it lies in, and one without a label has an empty name and the
  // identifier fn_ plus the address.
  const std::vector<Row> expected = {
      {0x80003100, 0x80003120, "f1", "f1"},
      {0x80003140, 0x80003160, "f2", "f2"},
      {0x80003160, 0x80003180, "f3", "f3"},
      {0x80003104, 0x80003120, "", "fn_80003104"},
      {0x80003110, 0x80003120, "", "fn_80003110"},
      {0x80003148, 0x80003160, "f2", "f2_80003148"},
      {0x8000314C, 0x80003160, "", "fn_8000314C"},
      {0x80003170, 0x80003180, "inner", "inner"},
  };
  EXPECT_EQ(rows(program), expected);
  EXPECT_TRUE(program.warnings.empty());
  // function_index maps each start address to that function's position in functions.
  ASSERT_EQ(program.function_index.size(), program.functions.size());
  for (size_t i = 0; i < program.functions.size(); ++i) {
    EXPECT_EQ(program.function_index.at(program.functions[i].address), i);
  }
}

TEST(ProgramBuild, InstructionWordsWithPatches) {
  const recomp::Dol dol = make_dol({kNop, kBlr});
  recomp::Config config;
  config.functions = {{0x80003100, 8, "f"}};
  config.patches[0x80003104] = 0x4E800021;
  // A patch outside every section is still returned by instruction.
  config.patches[0x90000000] = 0x12345678;
  recomp::Program program;
  ASSERT_TRUE(program.build(dol, nullptr, config, nullptr));
  EXPECT_EQ(program.instruction(0x80003100), kNop);
  EXPECT_EQ(program.instruction(0x80003104), 0x4E800021u);
  EXPECT_EQ(program.instruction(0x90000000), 0x12345678u);
  // An unpatched address past the text end reads as 0.
  EXPECT_EQ(program.instruction(0x80003108), 0u);
  EXPECT_EQ(program.instruction(0x80003106), 0u);  // runs past the section
}

// A program from the C compiler: the functions are exactly those nm lists.
TEST(ProgramBuild, CompiledProgramMatchesNm) {
  // __bump exercises renaming of a reserved name, table is 4 ints (16 bytes) and counter is one
  // int (4 bytes).
  const char* source = R"(
int counter;
static int table[4] = {1, 2, 3, 4};
__attribute__((noinline)) static int twice(int x) { return 2 * x + table[x & 3]; }
__attribute__((noinline)) int add(int a, int b) { return twice(a) + b; }
__attribute__((noinline)) void __bump(int n) { while (n-- > 0) counter += add(n, counter); }
__attribute__((noinline)) int main(void) { __bump(3); return counter; }
void _start(void) { main(); for (;;) {} }
)";
  testing_support::TempDir dir;
  std::string log;
  // An empty Config, so the functions come only from the symbol file the build writes.
  auto loaded = model_testing::build_and_load(dir.path(), "prog", {{"prog.c", source}}, {}, &log);
  ASSERT_TRUE(loaded) << log;
  const recomp::Program& program = loaded->program;
  EXPECT_TRUE(program.warnings.empty());

  const auto nm = model_testing::nm_functions(loaded->elf);
  // At least twice, add, __bump, main and _start.
  ASSERT_GE(nm.size(), 5u);
  std::map<uint32_t, std::pair<uint32_t, std::string>> modelled;
  for (const recomp::Function& f : program.functions) modelled[f.address] = {f.end, f.name};
  EXPECT_EQ(modelled, nm);
  // main gains its address as eight uppercase hex digits, the same rule the SanitizeIdentifier
  // table shows.
  EXPECT_EQ(program.function_at(loaded->address.at("main"))->identifier, "main_" + [&] {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", loaded->address.at("main"));
    return std::string(hex);
  }());
  EXPECT_EQ(program.function_at(loaded->address.at("__bump"))->identifier.substr(0, 7), "f_bump_");
  EXPECT_EQ(program.object_size(loaded->address.at("table")), 16u);
  EXPECT_EQ(program.object_size(loaded->address.at("counter")), 4u);
  // No patches are configured, so every modelled word equals the executable's word.
  for (const recomp::Function& f : program.functions) {
    for (uint32_t a = f.address; a < f.end; a += 4) {
      uint32_t word = 0;
      ASSERT_TRUE(loaded->dol.read_u32(a, &word));
      ASSERT_EQ(program.instruction(a), word);
    }
  }
}

}  // namespace
