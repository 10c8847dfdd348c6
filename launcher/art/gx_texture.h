// The GameCube's GX texture formats: block layout, sizes and the decoding of texel
// data into pictures. Channels are widened to 8 bits by repeating their top bits.
#pragma once

#include <cstdint>
#include <span>

#include "launcher/art/picture.h"

namespace launcher {

namespace gx {
constexpr std::uint32_t kI4 = 0, kI8 = 1, kIA4 = 2, kIA8 = 3, kRGB565 = 4, kRGB5A3 = 5, kRGBA8 = 6;
constexpr std::uint32_t kC4 = 8, kC8 = 9, kC14X2 = 10, kCMPR = 14;
// Formats of the 16-bit palette entries.
constexpr std::uint32_t kPaletteIA8 = 0, kPaletteRGB565 = 1, kPaletteRGB5A3 = 2;
}  // namespace gx

// Texels per block; 4 × 4 for a number that is not a format we take.
std::uint32_t block_width(std::uint32_t format);
std::uint32_t block_height(std::uint32_t format);
// Bytes of texel data for a width × height picture: whole blocks, in raster order.
std::uint64_t encoded_size(std::uint32_t format, std::uint32_t width, std::uint32_t height);
bool is_supported_format(std::uint32_t format);
bool is_palette_format(std::uint32_t format);
// Entries that the format's indexes can reach (16, 256 or 16384); 0 without a palette.
std::uint32_t palette_size(std::uint32_t format);

// Decodes texel data of whole blocks into `out`, padded_width × padded_height pixels.
// `palette` holds big-endian-decoded 16-bit entries of `palette_format`; an index
// beyond it reads as an entry of 0. A palette format other than the three
// known ones gives transparent black.
void decode_texture(std::uint32_t format, const std::uint8_t* texels, std::uint32_t padded_width,
                    std::uint32_t padded_height, std::span<const std::uint16_t> palette,
                    std::uint32_t palette_format, std::uint32_t* out);

// Fills picture.pixels for picture.width × picture.height from texel data that covers
// the picture rounded up to whole blocks.
void decode_padded(std::uint32_t format, const std::uint8_t* texels, std::span<const std::uint16_t> palette,
                   std::uint32_t palette_format, Picture& picture);

// One 8-byte CMPR sub-block: four rows of four pixels at out, out + row_length, ...
void decode_cmpr_block(const std::uint8_t* block, std::uint32_t* out, std::uint32_t row_length);

}  // namespace launcher
