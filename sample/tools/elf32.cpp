/*
 * Parses a 32-bit big-endian ELF image held in memory into sections and symbols. parse takes
 * ownership of the bytes and keeps them in the File, so name_at and File::contents later read from
 * that same buffer. It checks the header and reads every section header. It then names the
 * sections from the section-name string table and reads the first symbol table through its linked
 * string table.
 */
#include "elf32.h"

namespace elf32 {
namespace {

uint32_t be32(const std::vector<uint8_t>& b, uint64_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint16_t be16(const std::vector<uint8_t>& b, uint64_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Sums in 64 bits, so a 32-bit offset near the top cannot wrap: 0xFFFFFFF0 + 0x20 is 0x100000010,
// past the end of any file.
bool inside(const std::vector<uint8_t>& b, uint64_t at, uint64_t size) { return at + size <= b.size(); }

// A NUL-terminated name from a string table section; empty when out of range.
std::string name_at(const File& file, const Section& table, uint32_t offset) {
  if (offset >= table.size || !inside(file.bytes, table.offset, table.size)) return "";
  std::string name;
  // Stops at the first NUL or at the table's end, so a name with no terminator is cut at the
  // table's last byte.
  for (uint64_t at = uint64_t(table.offset) + offset; at < uint64_t(table.offset) + table.size; ++at) {
    if (file.bytes[at] == 0) break;
    name += char(file.bytes[at]);
  }
  return name;
}

}  // namespace

std::vector<uint8_t> File::contents(const Section& section) const {
  if (section.type == kShtNobits || !inside(bytes, section.offset, section.size)) return {};
  return std::vector<uint8_t>(bytes.begin() + section.offset, bytes.begin() + section.offset + section.size);
}

bool parse(std::vector<uint8_t> bytes, File* file, std::string* error) {
  *file = File{};
  file->bytes = std::move(bytes);
  const std::vector<uint8_t>& b = file->bytes;
  // 52 bytes is the ELF32 header size, which covers every header field read below, up to offset
  // 0x33.
  if (b.size() < 52 || b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') {
    *error = "not an ELF file";
    return false;
  }
  if (b[4] != 1 || b[5] != 2) {
    *error = "not a 32-bit big-endian ELF file";
    return false;
  }
  file->entry = be32(b, 0x18);
  uint32_t shoff = be32(b, 0x20);
  uint16_t shentsize = be16(b, 0x2E);
  uint16_t shnum = be16(b, 0x30);
  uint16_t shstrndx = be16(b, 0x32);
  if (shnum == 0) {
    *error = "the ELF file has no section table";
    return false;
  }
  // 40 is the ELF32 section header size, so each field read at at + 4 through at + 24 stays within
  // its entry.
  if (shentsize < 40 || !inside(b, shoff, uint64_t(shentsize) * shnum)) {
    *error = "the ELF section table runs past the end of the file";
    return false;
  }
  for (uint16_t i = 0; i < shnum; ++i) {
    uint64_t at = shoff + uint64_t(i) * shentsize;
    Section s;
    s.type = be32(b, at + 4);
    s.flags = be32(b, at + 8);
    s.address = be32(b, at + 12);
    s.offset = be32(b, at + 16);
    s.size = be32(b, at + 20);
    s.link = be32(b, at + 24);
    if (s.type != kShtNobits && s.type != 0 && !inside(b, s.offset, s.size)) {
      *error = "ELF section " + std::to_string(i) + " runs past the end of the file";
      return false;
    }
    file->sections.push_back(s);
  }
  if (shstrndx < shnum) {
    for (uint16_t i = 0; i < shnum; ++i) {
      uint32_t name_offset = be32(b, shoff + uint64_t(i) * shentsize);
      file->sections[i].name = name_at(*file, file->sections[shstrndx], name_offset);
    }
  }
  for (const Section& table : file->sections) {
    if (table.type != kShtSymtab) continue;
    if (table.link >= file->sections.size()) {
      *error = "the ELF symbol table names no string table";
      return false;
    }
    const Section& strings = file->sections[table.link];
    // Starts at 16 to skip the null symbol at index 0; entries are 16 bytes, and a partial last
    // entry is ignored.
    for (uint64_t at = 16; at + 16 <= table.size; at += 16) {
      uint64_t p = table.offset + at;
      Symbol sym;
      sym.name = name_at(*file, strings, be32(b, p));
      sym.value = be32(b, p + 4);
      sym.size = be32(b, p + 8);
      sym.type = b[p + 12] & 0xF;
      sym.bind = b[p + 12] >> 4;
      sym.section = be16(b, p + 14);
      file->symbols.push_back(sym);
    }
    // Only the first symbol table is read.
    break;
  }
  return true;
}

}  // namespace elf32
