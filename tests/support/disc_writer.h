// Small GameCube-format disc images for tests, made with the package's disc writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image_writer.h"

namespace testing_support {

using DiscFile = disc::WriterFile;
using DiscImage = disc::WrittenImage;
using disc::get_be32;
using disc::put_be32;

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

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace testing_support
