// Programs built by the PowerPC cross compiler, converted by varnok-elf2dol, must
// read back through our own DOL and symbol-file readers exactly as binutils sees the
// ELF file: readelf for sections and entry point, objcopy for contents, nm for symbols.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "ppc_program.h"
#include "recomp/dol.h"
#include "recomp/file_io.h"
#include "recomp/symbols.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

using testing_support::spawn;
using testing_support::TempDir;

// Gives the compiled program code, initialised and read-only data, zero-filled globals and a
// static buffer, so the DOL gets text, data and bss. The noinline attributes keep sum and bump as
// separate functions with their own symbols.
constexpr const char* kCProgram = R"(
static int table[5] = {1, 2, 3, 4, 5};
const char message[] = "hello, world";
int counter;
int initialised = 7;
short little = 3;
static char big_buffer[300];
static long long wide_bss;

__attribute__((noinline)) int sum(int n) {
  int s = 0;
  for (int i = 0; i < n && i < 5; ++i) s += table[i];
  return s;
}
__attribute__((noinline)) static int bump(int x) {
  counter += x + little;
  big_buffer[x] = (char)x;
  wide_bss += x;
  return counter + message[x % 12] + initialised;
}
void _start(void) {
  int r = sum(5) + bump(3) + big_buffer[3];
  register int r3 __asm__("r3") = r & 0xff;
  register int r0 __asm__("r0") = 1;
  __asm__ volatile("sc" : : "r"(r0), "r"(r3));
  for (;;) {}
}
)";

// Hand-written code: an absolute jump table, untyped labels, a function without a
// size, and a second code section.
const std::string kAsmProgram = R"(
  .text
  .globl _start
  .type _start, @function
_start:
  li 3, 2
  bl dispatch
  li 0, 1
  sc
  .size _start, . - _start

  .globl dispatch
  .type dispatch, @function
)" + std::string(ppc_testing::kTableDispatch) + R"(  blr
case_2:
  li 3, 12
  blr
  .size dispatch, . - dispatch

  .type unsized, @function
unsized:
  blr

  .section .boot, "ax", @progbits
  .globl extra_code
  .type extra_code, @function
extra_code:
  nop
  blr
  .size extra_code, 8

  .section .rodata
  .align 2
  .type jump_table, @object
jump_table:
  .long case_0, case_1, case_2
  .size jump_table, 12

  .data
  .globl words
  .type words, @object
words:
  .long 0x11223344, 0x55667788
  .size words, 8

  .bss
  .type scratch, @object
scratch:
  .space 64
  .size scratch, 64
)";

// One row of readelf's section table: name, type and flag letters, address and size.
struct ElfSection {
  std::string name, type, flags;
  uint32_t address = 0, size = 0;
};

// Parses hex digits without a prefix. std::stoul throws on text that does not start with a number.
uint32_t hex(const std::string& text) { return uint32_t(std::stoul(text, nullptr, 16)); }

// With -W each section is on one line. The regex captures index, name, type, 8-digit address,
// offset, size and the flag letters, and skips the entry-size and trailing fields. Lines that do
// not match, such as headings, are dropped, and so is row 0, the empty null section.
std::vector<ElfSection> readelf_sections(const std::filesystem::path& elf) {
  auto run = spawn({"powerpc-linux-gnu-readelf", "-S", "-W", elf.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<ElfSection> sections;
  static const std::regex line(
      R"(^\s*\[\s*(\d+)\]\s+(\S+)\s+(\S+)\s+([0-9a-f]{8})\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([A-Za-z]*)\s+\d+\s+\d+\s+\d+\s*$)");
  std::istringstream in(run.out);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line) || m[1] == "0") continue;
    sections.push_back({m[2], m[3], m[7], hex(m[4]), hex(m[6])});
  }
  return sections;
}

// Takes the entry address from the "Entry point address:" line of readelf -h.
uint32_t readelf_entry(const std::filesystem::path& elf) {
  auto run = spawn({"powerpc-linux-gnu-readelf", "-h", elf.string()});
  std::smatch m;
  static const std::regex entry(R"(Entry point address:\s+0x([0-9a-f]+))");
  EXPECT_TRUE(std::regex_search(run.out, m, entry)) << run.out;
  return hex(m[1]);
}

// objcopy -O binary -j writes only that section's bytes to out, which is then read back.
std::vector<uint8_t> objcopy_section(const std::filesystem::path& elf, const std::string& section,
                                     const std::filesystem::path& out) {
  auto run = spawn({"powerpc-linux-gnu-objcopy", "-O", "binary", "-j", section, elf.string(), out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(recomp::read_file(out.string(), &bytes, nullptr));
  return bytes;
}

// size is empty when nm prints no size column for the symbol.
struct NmSymbol {
  uint32_t address = 0;
  std::optional<uint32_t> size;
  char kind = 0;
};

// nm -S: "address [size] kind name", sized symbols only with a size.
std::multimap<std::string, NmSymbol> nm_symbols(const std::filesystem::path& elf) {
  // A four-field line carries a size and a three-field line does not. Any other shape is skipped.
  // The multimap keeps symbols that share a name.
  auto run = spawn({"powerpc-linux-gnu-nm", "-S", elf.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::multimap<std::string, NmSymbol> symbols;
  std::istringstream in(run.out);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    std::vector<std::string> parts;
    for (std::string part; fields >> part;) parts.push_back(part);
    NmSymbol s;
    if (parts.size() == 4) {
      s = {hex(parts[0]), hex(parts[1]), parts[2][0]};
    } else if (parts.size() == 3) {
      s = {hex(parts[0]), std::nullopt, parts[1][0]};
    } else {
      continue;
    }
    symbols.emplace(parts.back(), s);
  }
  return symbols;
}

// label names the test instance, sources are the files to build, and flags go to the compiler.
struct Fixture {
  const char* label;
  std::vector<ppc_testing::SourceFile> sources;
  std::vector<std::string> flags;
};

// gtest calls PrintTo to show a parameter, so failures show the label.
void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.label; }

class Elf2Dol : public ::testing::TestWithParam<Fixture> {};

TEST_P(Elf2Dol, DolAndSymbolsMatchBinutils) {
  TempDir dir;
  ppc_testing::Program program;
  std::string log;
  ASSERT_TRUE(ppc_testing::build_program(dir.path(), "prog", GetParam().sources, GetParam().flags, &program, &log))
      << log;

  recomp::Dol dol;
  std::string error;
  ASSERT_TRUE(dol.load(program.dol.string(), &error)) << error;
  EXPECT_EQ(dol.entry, readelf_entry(program.elf));

  // Sections: every allocated section with bytes is one DOL section with the same
  // address, size, kind and contents; the no-bits sections make up the bss range.
  std::vector<ElfSection> sections = readelf_sections(program.elf);
  ASSERT_FALSE(sections.empty());
  std::size_t expected = 0, texts = 0;
  // 64-bit bounds keep address + size from wrapping near the top of the 32-bit space.
  uint64_t bss_begin = UINT64_MAX, bss_end = 0;
  for (const ElfSection& s : sections) {
    // Sections that are not allocated (no 'A' flag) or are empty do not reach the DOL. NOBITS
    // sections have no file bytes and are merged into one span, from the lowest start to the
    // highest end.
    if (s.flags.find('A') == std::string::npos || s.size == 0) continue;
    if (s.type == "NOBITS") {
      bss_begin = std::min<uint64_t>(bss_begin, s.address);
      bss_end = std::max<uint64_t>(bss_end, uint64_t(s.address) + s.size);
      continue;
    }
    ++expected;
    bool text = s.flags.find('X') != std::string::npos;
    texts += text;
    const recomp::DolSection* found = nullptr;
    for (const recomp::DolSection& d : dol.sections)
      if (d.address == s.address && d.size == s.size && d.text == text) found = &d;
    ASSERT_NE(found, nullptr) << s.name;
    const uint8_t* p = dol.data_at(s.address, s.size);
    ASSERT_NE(p, nullptr) << s.name;
    // Each section's objcopy output goes to <name>.bin in the test folder.
    EXPECT_EQ(std::vector<uint8_t>(p, p + s.size), objcopy_section(program.elf, s.name, dir / (s.name + ".bin")))
        << s.name;
  }
  // Equal counts mean the DOL holds no sections beyond those matched.
  EXPECT_EQ(dol.sections.size(), expected);
  EXPECT_GE(texts, 1u);
  ASSERT_LT(bss_begin, bss_end) << "the test programs have bss";
  EXPECT_EQ(dol.bss_address, bss_begin);
  EXPECT_EQ(dol.bss_size, bss_end - bss_begin);

  // The entry point's instruction reads through the DOL as it lies in the ELF file.
  uint32_t word = 0;
  // Entry is only required to be readable; its value is compared with readelf above.
  EXPECT_TRUE(dol.read_u32(dol.entry, &word));

  // Symbols: one line per symbol nm lists in a section, at the same address, and
  // sized functions and objects with nm's sizes.
  recomp::SymbolFile file;
  ASSERT_TRUE(file.load(program.symbols.string(), &error)) << error;
  auto nm = nm_symbols(program.elf);
  std::set<std::tuple<std::string, uint32_t, uint32_t>> nm_functions, nm_objects, our_functions, our_objects;
  std::set<std::pair<std::string, uint32_t>> nm_all, our_all;
  for (const auto& [name, s] : nm) {
    // Absolute symbols, undefined symbols and kind 'w' are skipped, as they are not compared with
    // the symbol file.
    if (s.kind == 'A' || s.kind == 'a' || s.kind == 'U' || s.kind == 'w') continue;
    nm_all.insert({name, s.address});
    // Every other symbol joins nm_all. Only sized ones are compared by size, and nm kinds T and t
    // count as functions.
    if (!s.size) continue;
    if (s.kind == 'T' || s.kind == 't') nm_functions.insert({name, s.address, *s.size});
    else nm_objects.insert({name, s.address, *s.size});
  }
  std::set<std::string> section_names;
  for (const ElfSection& s : sections) section_names.insert(s.name);
  for (const recomp::Symbol& s : file.symbols) {
    our_all.insert({s.name, s.address});
    // Each symbol's section must be one readelf lists.
    EXPECT_TRUE(section_names.count(s.section)) << s.name << " in " << s.section;
    if (s.type == recomp::Symbol::kFunction || s.type == recomp::Symbol::kObject) {
      // Functions and objects carry a size, even 0, while labels carry none.
      ASSERT_TRUE(s.size) << s.name;
    } else {
      EXPECT_EQ(s.type, recomp::Symbol::kLabel) << s.name;
      EXPECT_FALSE(s.size) << s.name;
    }
    // Zero-size symbols, such as a function without .size, stay out of the sized sets.
    if (!s.size || *s.size == 0) continue;
    if (s.type == recomp::Symbol::kFunction) {
      our_functions.insert({s.name, s.address, *s.size});
      // A function's whole range must lie in one text section of the DOL.
      const recomp::DolSection* in = dol.section_at(s.address, *s.size);
      ASSERT_NE(in, nullptr) << s.name;
      EXPECT_TRUE(in->text) << s.name;
    } else {
      our_objects.insert({s.name, s.address, *s.size});
    }
  }
  EXPECT_FALSE(nm_functions.empty());
  EXPECT_EQ(our_functions, nm_functions);
  EXPECT_EQ(our_objects, nm_objects);
  EXPECT_EQ(our_all, nm_all);
  // our_all is a set, so a larger symbol count would mean a name and address listed twice.
  EXPECT_EQ(file.symbols.size(), our_all.size()) << "no symbol twice";
}

// Four builds: the C program with default flags, with SysV small data for objects up to 8 bytes,
// with no small data at -O0, and the assembly program. The lambda names each instance after its
// label.
INSTANTIATE_TEST_SUITE_P(
    Programs, Elf2Dol,
    ::testing::Values(Fixture{"c", {{"main.c", kCProgram}}, {}},
                      Fixture{"c_small_data", {{"main.c", kCProgram}}, {"-msdata=sysv", "-G", "8"}},
                      Fixture{"c_no_small_data", {{"main.c", kCProgram}}, {"-G", "0", "-O0"}},
                      Fixture{"assembly", {{"start.S", kAsmProgram}}, {}}),
    [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.label); });

TEST(Elf2DolTool, HandWrittenSymbolsCarryKindScopeAndSection) {
  TempDir dir;
  ppc_testing::Program program;
  std::string log;
  ASSERT_TRUE(ppc_testing::build_program(dir.path(), "asm", {{"start.S", kAsmProgram}}, {}, &program, &log)) << log;
  recomp::SymbolFile file;
  std::string error;
  ASSERT_TRUE(file.load(program.symbols.string(), &error)) << error;
  std::map<std::string, recomp::Symbol> by_name;
  for (const recomp::Symbol& s : file.symbols) by_name[s.name] = s;

  ASSERT_TRUE(by_name.count("dispatch") && by_name.count("case_1") && by_name.count("unsized") &&
              by_name.count("extra_code") && by_name.count("jump_table") && by_name.count("words"));
  // dispatch was declared a global function, so it is typed, global and in .text.
  EXPECT_EQ(by_name["dispatch"].type, recomp::Symbol::kFunction);
  EXPECT_EQ(by_name["dispatch"].scope, "global");
  EXPECT_EQ(by_name["dispatch"].section, ".text");
  // case_1 is an untyped label, so it is a local label.
  EXPECT_EQ(by_name["case_1"].type, recomp::Symbol::kLabel);
  EXPECT_EQ(by_name["case_1"].scope, "local");
  EXPECT_EQ(by_name["unsized"].type, recomp::Symbol::kFunction);
  // unsized has a function type but no .size, so it is a function of size 0.
  EXPECT_EQ(by_name["unsized"].size, 0u);
  EXPECT_EQ(by_name["extra_code"].section, ".boot");
  EXPECT_EQ(by_name["jump_table"].type, recomp::Symbol::kObject);
  EXPECT_EQ(by_name["jump_table"].section, ".rodata");

  // The jump table's entries, read through the DOL, are the case labels' addresses.
  recomp::Dol dol;
  ASSERT_TRUE(dol.load(program.dol.string(), &error)) << error;
  const char* cases[] = {"case_0", "case_1", "case_2"};
  // The table holds absolute addresses of the case labels, read back as big-endian words through
  // the DOL.
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t entry = 0;
    ASSERT_TRUE(dol.read_u32(by_name["jump_table"].address + 4 * i, &entry));
    EXPECT_EQ(entry, by_name[cases[i]].address) << i;
  }
  uint32_t word = 0;
  // The second word of words, at offset 4.
  ASSERT_TRUE(dol.read_u32(by_name["words"].address + 4, &word));
  EXPECT_EQ(word, 0x55667788u);
}

TEST(Elf2DolTool, RefusesBadArgumentsAndInputs) {
  TempDir dir;
  std::string out = (dir / "out.dol").string(), syms = (dir / "symbols.txt").string();
  std::string log;
  // A missing input is reported by path.
  EXPECT_FALSE(ppc_testing::elf_to_dol(dir / "missing.elf", out, syms, &log));
  EXPECT_NE(log.find("cannot open " + (dir / "missing.elf").string()), std::string::npos) << log;

  std::string junk = (dir / "junk.elf").string();
  // Text long enough to pass a size check but without ELF content must be refused as not an ELF
  // file.
  testing_support::write_text(junk, "not an ELF file at all, not even close to one, long enough");
  log.clear();
  EXPECT_FALSE(ppc_testing::elf_to_dol(junk, out, syms, &log));
  EXPECT_NE(log.find(junk + ": not an ELF file"), std::string::npos) << log;
  // A refused input leaves no output DOL behind.
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
