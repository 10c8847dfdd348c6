/*
 * Produces test inputs: repeatable pseudo-random bytes, DOL executables whose sections load from
 * 0x80003100 with the entry point at the first section, and whole disc images built by
 * disc::build_image, plus file writers for them. make_dol stores each section's file offset, load
 * address and size in the header tables as it appends the section.
 */
#include "support/disc_writer.h"

#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr std::uint32_t kLoadAddress = 0x80003100;

// Rounds up to a multiple of 32; for example, 0x128 becomes 0x140.
std::size_t align32(std::size_t n) { return (n + 31) & ~std::size_t{31}; }

}  // namespace

std::vector<std::uint8_t> pattern(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  // The seed is mixed first, so small seeds still start far apart; then a linear congruential step
  // runs for each byte, and its top byte is taken. The same seed always gives the same bytes.
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

std::vector<std::uint8_t> make_dol(const std::vector<std::vector<std::uint8_t>>& sections) {
  // The header has 18 slots in each of its three tables.
  if (sections.size() > 18) throw std::invalid_argument("a DOL has at most 18 sections");
  std::vector<std::uint8_t> dol(0x100, 0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t offset = align32(dol.size());
    dol.resize(offset, 0);
    dol.insert(dol.end(), sections[i].begin(), sections[i].end());
    // The offset table is at 0x00, the address table at 0x48 and the size table at 0x90. The load
    // address is kLoadAddress + (offset - 0x100); a 40-byte first section puts the second at
    // offset 0x140, which loads at 0x80003140.
    put_be32(dol, 0x00 + 4 * i, static_cast<std::uint32_t>(offset));
    put_be32(dol, 0x48 + 4 * i, kLoadAddress + static_cast<std::uint32_t>(offset - 0x100));
    put_be32(dol, 0x90 + 4 * i, static_cast<std::uint32_t>(sections[i].size()));
  }
  // The entry point is the first section's load address.
  put_be32(dol, 0xE0, kLoadAddress);
  return dol;
}

DiscImage make_disc(const std::string& game_id, const std::vector<std::uint8_t>& dol,
                    const std::vector<DiscFile>& files) {
  return disc::build_image(game_id, "VARNOK TEST DISC", dol, files);
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Write failures are reported as an exception, not left in the stream.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

void write_disc(const std::filesystem::path& path, const std::string& game_id,
                const std::vector<std::uint8_t>& dol, const std::vector<DiscFile>& files) {
  write_bytes(path, make_disc(game_id, dol, files).bytes);
}

}  // namespace testing_support
