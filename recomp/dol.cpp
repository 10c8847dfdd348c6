/*
 * Reads and writes the DOL executable layout. It has a 256-byte header holding three big-endian
 * tables of 18 slots each (7 text, then 11 data) for file offset, load address and size, followed
 * by the bss address, bss size and entry point. Dol::parse keeps the whole file in bytes and
 * records each non-empty slot. section_at, data_at and read_u32 then map guest addresses onto
 * those bytes. DolBuilder does the reverse: it lays sections out after the header and fills in the
 * tables.
 */
#include "recomp/dol.h"

#include <stdexcept>
#include <utility>

#include "recomp/file_io.h"

namespace recomp {
namespace {

constexpr std::size_t kHeaderSize = 0x100;
constexpr uint32_t kTextSlots = 7;
constexpr uint32_t kDataSlots = 11;
constexpr uint32_t kSlots = kTextSlots + kDataSlots;
constexpr std::size_t kOffsets = 0x00;
// Each table is 18 slots of 4 bytes (0x48), so the address table follows the offsets at 0x48, the
// sizes at 0x90, and the bss fields at 0xD8.
constexpr std::size_t kAddresses = 0x48;
constexpr std::size_t kSizes = 0x90;
constexpr std::size_t kBssAddress = 0xD8;
constexpr std::size_t kBssSize = 0xDC;
constexpr std::size_t kEntry = 0xE0;
constexpr std::size_t kSectionAlign = 0x20;

uint32_t get_be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void put_be32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

}  // namespace

bool Dol::load(const std::string& path, std::string* error) {
  std::vector<uint8_t> data;
  if (!read_file(path, &data, error)) return false;
  std::string reason;
  if (!parse(std::move(data), &reason)) {
    if (error) *error = path + ": " + reason;
    return false;
  }
  return true;
}

// Sections are cleared before any check, so a failed parse leaves none. bss_address, bss_size and
// entry keep their old values in that case.
bool Dol::parse(std::vector<uint8_t> data, std::string* error) {
  bytes = std::move(data);
  sections.clear();
  if (bytes.size() < kHeaderSize) {
    if (error) *error = "file too small for a DOL header";
    return false;
  }
  const uint8_t* header = bytes.data();
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    DolSection section;
    section.file_offset = get_be32(header + kOffsets + 4 * slot);
    section.address = get_be32(header + kAddresses + 4 * slot);
    section.size = get_be32(header + kSizes + 4 * slot);
    section.text = slot < kTextSlots;
    // index counts within the section's kind, so header slot 9 becomes data section 2.
    section.index = section.text ? slot : slot - kTextSlots;
    if (section.size == 0) continue;
    // The sum is done in 64 bits so it cannot wrap: offset 0xFFFFFF00 with size 0x200 would
    // otherwise come out to 0x100.
    if (uint64_t(section.file_offset) + section.size > bytes.size()) {
      if (error) *error = "section extends past end of file";
      return false;
    }
    sections.push_back(section);
  }
  bss_address = get_be32(header + kBssAddress);
  bss_size = get_be32(header + kBssSize);
  entry = get_be32(header + kEntry);
  return true;
}

// Returns the first section holding the whole range. A range that straddles two adjacent sections
// gets null.
const DolSection* Dol::section_at(uint32_t address, uint32_t size) const {
  for (const DolSection& section : sections) {
    if (address >= section.address &&
        uint64_t(address) + size <= uint64_t(section.address) + section.size) {
      return &section;
    }
  }
  return nullptr;
}

const uint8_t* Dol::data_at(uint32_t address, uint32_t size) const {
  const DolSection* section = section_at(address, size);
  if (!section) return nullptr;
  uint64_t at = uint64_t(section->file_offset) + (address - section->address);
  // Sections were checked against the file when parsed; this guards a Dol whose
  // fields were changed since.
  if (at + size > bytes.size()) return nullptr;
  return bytes.data() + at;
}

bool Dol::read_u32(uint32_t address, uint32_t* out) const {
  if (bytes.empty()) return false;
  const uint8_t* p = data_at(address, 4);
  if (!p) return false;
  *out = get_be32(p);
  return true;
}

void DolBuilder::add_text(uint32_t address, std::vector<uint8_t> data) {
  if (text_sections.size() >= kTextSlots) throw std::runtime_error("too many text sections");
  text_sections.push_back(Pending{address, std::move(data)});
}

void DolBuilder::add_data(uint32_t address, std::vector<uint8_t> data) {
  if (data_sections.size() >= kDataSlots) throw std::runtime_error("too many data sections");
  data_sections.push_back(Pending{address, std::move(data)});
}

std::vector<uint8_t> DolBuilder::build() const {
  // The lists are open to the builder's user; more entries than slots would write
  // past the header tables.
  if (text_sections.size() > kTextSlots) throw std::runtime_error("too many text sections");
  if (data_sections.size() > kDataSlots) throw std::runtime_error("too many data sections");
  std::vector<uint8_t> out(kHeaderSize, 0);
  // Each section is zero-padded to a 0x20 boundary. A text section of 0x1234 bytes placed at 0x100
  // ends at 0x1334, so the next one starts at 0x1340. The header fields are written after the
  // insert through a fresh out.data(), because the insert may reallocate.
  auto place = [&out](uint32_t slot, const Pending& section) {
    while (out.size() % kSectionAlign != 0) out.push_back(0);
    uint32_t offset = uint32_t(out.size());
    out.insert(out.end(), section.bytes.begin(), section.bytes.end());
    put_be32(out.data() + kOffsets + 4 * slot, offset);
    put_be32(out.data() + kAddresses + 4 * slot, section.address);
    put_be32(out.data() + kSizes + 4 * slot, uint32_t(section.bytes.size()));
  };
  for (std::size_t k = 0; k < text_sections.size(); ++k) place(uint32_t(k), text_sections[k]);
  // Data sections always start at slot 7, so unused text slots keep size 0, and parse skips them.
  for (std::size_t k = 0; k < data_sections.size(); ++k) place(uint32_t(kTextSlots + k), data_sections[k]);
  put_be32(out.data() + kBssAddress, bss_address);
  put_be32(out.data() + kBssSize, bss_size);
  put_be32(out.data() + kEntry, entry);
  return out;
}

}  // namespace recomp
