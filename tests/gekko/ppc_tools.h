// The PowerPC cross tools as references for the instruction-set tests: assembling lines,
// building a program, reading words back and disassembling them with objdump.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gekko_test {

// Assembles source text and returns the words of its .text section; false with the tool's
// output in error when it fails. gekko selects the paired-single instruction set.
bool assemble(const std::string& source, bool gekko, std::vector<uint32_t>* words,
              std::string* error);

// Builds a C file into a 32-bit big-endian program with .text at 0x80003100 and returns the
// words of its .text section.
bool compile_program(const std::filesystem::path& c_file, std::vector<uint32_t>* words,
                     std::string* error);

// objdump's text for each word, the first at address (mnemonic and operands, as printed).
bool objdump_words(const std::vector<uint32_t>& words, uint32_t address,
                   std::vector<std::string>* lines, std::string* error);

// The one normaliser applied to both sides before comparing: only presentation is changed.
// - whitespace: one blank after the mnemonic, none around the commas between operands;
// - numbers (decimal, hexadecimal with 0x, negative either way) become decimal, inside a
//   displacement "d(rA)" as well;
// - when last_is_address, the last operand is a branch target, which objdump writes in
//   hexadecimal (and without 0x for a symbolised ELF); it becomes decimal too;
// - objdump's symbol annotation " <name>" is dropped.
std::string normalise(std::string_view text, bool last_is_address);

}  // namespace gekko_test
