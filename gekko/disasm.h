// One instruction word as a line of assembler text, for the comments of generated code.
#pragma once

#include <cstdint>
#include <string>

namespace gekko {

// The text of word at guest address address: usual simplified mnemonics (li, mr, slwi, beq,
// blr, mflr ...), registers with their letter prefix, special-purpose registers by name,
// immediates in hexadecimal, branch targets as absolute addresses. A word that is no
// instruction gives ".long 0x%08X".
std::string disasm(uint32_t word, uint32_t address);

}  // namespace gekko
