// Writes GameCube-format disc images: a header with the game id and the disc magic, the
// main executable where mastered discs put it, and a file-system table with folders and
// files. The sample package's image is made with it, and so are the tests' images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace disc {

struct WriterFile {
  std::string path;  // "/" between components, e.g. "data/logo.bin"
  std::vector<std::uint8_t> bytes;
};

// The image's bytes and where its parts lie, so that a test can damage one of them.
struct WrittenImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t dol_offset = 0;
  std::uint32_t table_offset = 0;
  std::uint32_t table_size = 0;
  std::uint32_t table_entries = 0;
};

// A game id is six ASCII letters or digits.
bool valid_game_id(const std::string& id);

// Folders of the file-system table come from the files' paths; every folder's entries
// are sorted by name. The title (at most 0x3E0 bytes are kept) goes into the header.
WrittenImage build_image(const std::string& game_id, const std::string& title, const std::vector<std::uint8_t>& dol,
                         const std::vector<WriterFile>& files);

void put_be32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t get_be32(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace disc
