// Builds small PowerPC test programs at the console's addresses with the cross
// compiler, and turns them into a DOL and a symbol file with varnok-elf2dol.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ppc_testing {

// A function `dispatch` that runs case r3 of a switch through the table of code addresses
// `jump_table`, as compilers write it, with its first cases: case_0 (returns 10) and the
// start of case_1 (r3 = 11), which the program goes on to finish.
inline constexpr const char* kTableDispatch = R"(dispatch:
  lis 4, jump_table@ha
  addi 4, 4, jump_table@l
  slwi 3, 3, 2
  lwzx 4, 4, 3
  mtctr 4
  bctr
case_0:
  li 3, 10
  blr
case_1:
  li 3, 11
)";

struct SourceFile {
  std::string name;  // e.g. "main.c" or "tables.S"; the suffix picks the language
  std::string text;
};

struct Program {
  std::filesystem::path elf;
  std::filesystem::path dol;
  std::filesystem::path symbols;
};

// The flags every test program is built with: text from 0x80003100, no C library.
const std::vector<std::string>& base_flags();

// Writes the sources into dir, compiles and links them into dir/<name>.elf and
// converts that to dir/<name>.dol and dir/<name>.symbols.txt. False with the tools'
// output in *log when a step fails.
bool build_program(const std::filesystem::path& dir, const std::string& name,
                   const std::vector<SourceFile>& sources, const std::vector<std::string>& extra_flags,
                   Program* program, std::string* log);

// A large program for benchmarks: thousands of varied C functions compiled at -O2 into
// dir/large.elf, large.dol and large.symbols.txt, with a text section of at least
// min_instructions words. The result is kept in dir and reused while the request and the
// generator stay the same.
bool build_large_program(const std::filesystem::path& dir, uint32_t min_instructions, Program* program,
                         std::string* log);

// The converter, with the same arguments as varnok-elf2dol.
bool elf_to_dol(const std::filesystem::path& elf, const std::filesystem::path& dol,
                const std::filesystem::path& symbols, std::string* log);

}  // namespace ppc_testing
