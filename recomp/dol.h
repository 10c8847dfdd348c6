// The console's executable format: a 256-byte header of 7 text and 11 data section
// slots, then the section contents wherever the header places them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recomp {

// One non-empty header slot.
struct DolSection {
  uint32_t file_offset = 0;
  uint32_t address = 0;
  uint32_t size = 0;
  bool text = false;
  uint32_t index = 0;  // slot number within its kind: 0-6 text, 0-10 data
};

// A loaded executable. Section bytes are read from `bytes` in place.
struct Dol {
  std::vector<uint8_t> bytes;
  std::vector<DolSection> sections;  // slot order: text 0-6, then data 0-10
  uint32_t entry = 0;
  uint32_t bss_address = 0;
  uint32_t bss_size = 0;

  bool load(const std::string& path, std::string* error);
  bool parse(std::vector<uint8_t> bytes, std::string* error);

  // The first section holding all of [address, address + size), or null.
  const DolSection* section_at(uint32_t address, uint32_t size) const;
  // The file byte holding address, when one section holds the whole range.
  const uint8_t* data_at(uint32_t address, uint32_t size) const;
  // The big-endian word at address; false (and *out untouched) when no section holds it.
  bool read_u32(uint32_t address, uint32_t* out) const;
};

// Assembles an executable from sections.
struct DolBuilder {
  struct Pending {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
  };

  std::vector<Pending> text_sections;  // at most 7
  std::vector<Pending> data_sections;  // at most 11
  uint32_t bss_address = 0;
  uint32_t bss_size = 0;
  uint32_t entry = 0;

  // Throw std::runtime_error once the kind's slots are all taken.
  void add_text(uint32_t address, std::vector<uint8_t> bytes);
  void add_data(uint32_t address, std::vector<uint8_t> bytes);

  std::vector<uint8_t> build() const;
};

}  // namespace recomp
