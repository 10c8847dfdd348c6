// A minimal reader of 32-bit big-endian ELF files: sections and the symbol table,
// as much as turning a linked PowerPC test program into a DOL needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elf32 {

constexpr uint32_t kShtNobits = 8;
constexpr uint32_t kShtSymtab = 2;
constexpr uint32_t kShfAlloc = 0x2;
constexpr uint32_t kShfExecinstr = 0x4;
constexpr uint32_t kShfTls = 0x400;
constexpr uint8_t kSttNotype = 0, kSttObject = 1, kSttFunc = 2;
constexpr uint8_t kStbLocal = 0, kStbGlobal = 1, kStbWeak = 2;
constexpr uint16_t kShnLoreserve = 0xFF00;

struct Section {
  std::string name;
  uint32_t type = 0;
  uint32_t flags = 0;
  uint32_t address = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t link = 0;
};

struct Symbol {
  std::string name;
  uint32_t value = 0;
  uint32_t size = 0;
  uint8_t type = 0;
  uint8_t bind = 0;
  uint16_t section = 0;  // section index; 0 undefined, 0xFF00 and up special
};

struct File {
  std::vector<uint8_t> bytes;
  uint32_t entry = 0;
  std::vector<Section> sections;
  std::vector<Symbol> symbols;  // from .symtab, the null symbol left out

  // The section's bytes in the file (for a section that has file bytes).
  std::vector<uint8_t> contents(const Section& section) const;
};

// Parses a whole file; false with a sentence when it is not a 32-bit big-endian ELF
// file or its tables run past its end.
bool parse(std::vector<uint8_t> bytes, File* file, std::string* error);

}  // namespace elf32
