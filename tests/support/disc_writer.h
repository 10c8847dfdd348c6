// Builds small GameCube-format disc images for tests: a header with the game id and
// the disc magic, a main.dol and a file-system table with folders and files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct DiscFile {
  std::string path;  // "/" between components, e.g. "data/logo.bin"
  std::vector<std::uint8_t> bytes;
};

// The image's bytes and where its parts lie, so that a test can damage one of them.
struct DiscImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t dol_offset = 0;
  std::uint32_t table_offset = 0;
  std::uint32_t table_size = 0;
  std::uint32_t table_entries = 0;
};

// Folders of the file-system table come from the files' paths; every folder's
// entries are sorted by name.
DiscImage make_disc(const std::string& game_id, const std::vector<std::uint8_t>& dol,
                    const std::vector<DiscFile>& files);

// Writes make_disc's bytes to `path`.
void write_disc(const std::filesystem::path& path, const std::string& game_id,
                const std::vector<std::uint8_t>& dol, const std::vector<DiscFile>& files);

// A DOL with one text section per entry of `sections`, laid out after the header
// in order, loaded from 0x80003100 on; the entry point is the first section.
std::vector<std::uint8_t> make_dol(const std::vector<std::vector<std::uint8_t>>& sections);

// `count` bytes of a repeatable pattern that differs with `seed`.
std::vector<std::uint8_t> pattern(std::size_t count, std::uint32_t seed = 1);

void put_be32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t get_be32(const std::vector<std::uint8_t>& bytes, std::size_t offset);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace testing_support
