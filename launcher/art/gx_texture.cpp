/*
 * Turns GX texel data into pixels. A table of formats gives each format's block size, bytes per
 * block and palette reach, and the size helpers read it. decode_texture picks a decoder by format
 * number. The formats with one value per texel go through decode_blocks with a lookup: fixed
 * formats use a table built once, and the indexed formats use a table built from each call's
 * palette. RGBA8 and CMPR have their own block walkers. decode_padded decodes the picture rounded
 * up to whole blocks and copies out the part that is shown.
 */
#include "launcher/art/gx_texture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace launcher {
namespace {

// One row per format: block_width × block_height texels stored in block_bytes bytes, and how many
// palette entries its indexes can reach (0 for formats without a palette).
struct FormatInfo {
  std::uint32_t number;
  std::uint32_t block_width, block_height;
  std::uint32_t block_bytes;
  std::uint32_t palette_entries;
};

// Every block is 32 bytes except RGBA8, whose 4 × 4 block of 32-bit texels takes 64. A number
// missing here gets 4 × 4 blocks, an encoded size of 0 and no palette from the helpers below, and
// decode_texture writes nothing for it.
constexpr FormatInfo kFormats[] = {
    {gx::kI4, 8, 8, 32, 0},     {gx::kI8, 8, 4, 32, 0},     {gx::kIA4, 8, 4, 32, 0},
    {gx::kIA8, 4, 4, 32, 0},    {gx::kRGB565, 4, 4, 32, 0}, {gx::kRGB5A3, 4, 4, 32, 0},
    {gx::kRGBA8, 4, 4, 64, 0},  {gx::kC4, 8, 8, 32, 16},    {gx::kC8, 8, 4, 32, 256},
    {gx::kC14X2, 4, 4, 32, 16384}, {gx::kCMPR, 8, 8, 32, 0},
};

// Null for a number the table lacks; each caller falls back on its own default.
const FormatInfo* find_format(std::uint32_t number) {
  for (const FormatInfo& f : kFormats)
    if (f.number == number) return &f;
  return nullptr;
}

// Repeating the top bits makes the largest value reach 255 exactly: 7 gives 224 + 28 + 3 = 255,
// while 0 stays 0.
constexpr std::uint32_t widen3(std::uint32_t v) { return (v << 5) | (v << 2) | (v >> 1); }
// Multiplying by 17 repeats the nibble in both halves of the byte: 15 × 17 = 255, 8 × 17 = 136.
constexpr std::uint32_t widen4(std::uint32_t v) { return v * 17; }
// 31 gives 248 + 7 = 255; 16 gives 128 + 4 = 132.
constexpr std::uint32_t widen5(std::uint32_t v) { return (v << 3) | (v >> 2); }
// 63 gives 252 + 3 = 255.
constexpr std::uint32_t widen6(std::uint32_t v) { return (v << 2) | (v >> 4); }

constexpr std::uint32_t grey(std::uint32_t i, std::uint32_t a) { return rgba(i, i, i, a); }

// High byte alpha, low byte intensity.
constexpr std::uint32_t from_ia8(std::uint32_t v) { return grey(v & 0xFF, v >> 8); }
// Red is the top five bits, green the middle six and blue the low five; the pixel is always
// opaque.
constexpr std::uint32_t from_rgb565(std::uint32_t v) {
  return rgba(widen5(v >> 11), widen6((v >> 5) & 0x3F), widen5(v & 0x1F), 255);
}
// The top bit picks the kind of texel. When it is set, each colour has five bits and alpha is
// full. When it is clear, bits 12–14 are a 3-bit alpha and each colour has four bits. For example,
// 0x7FFF is the second kind with alpha 7, so every channel widens to 255.
constexpr std::uint32_t from_rgb5a3(std::uint32_t v) {
  if (v & 0x8000) return rgba(widen5((v >> 10) & 0x1F), widen5((v >> 5) & 0x1F), widen5(v & 0x1F), 255);
  return rgba(widen4((v >> 8) & 0xF), widen4((v >> 4) & 0xF), widen4(v & 0xF), widen3((v >> 12) & 7));
}

// An unknown palette format gives 0 for every entry, whatever its value.
std::uint32_t from_palette_entry(std::uint32_t palette_format, std::uint32_t v) {
  switch (palette_format) {
    case gx::kPaletteIA8: return from_ia8(v);
    case gx::kPaletteRGB565: return from_rgb565(v);
    case gx::kPaletteRGB5A3: return from_rgb5a3(v);
    default: return 0;
  }
}

// Every 32-byte block of the texel-per-value formats: 4-bit texels in 8 × 8 blocks,
// 8-bit in 8 × 4, 16-bit in 4 × 4, each block's texels in raster order. `look` turns a
// texel value into a pixel.
template <int Bits, class Look>
void decode_blocks(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint32_t* out,
                   const Look& look) {
  // 4-bit texels make 8 × 8 blocks, 8-bit ones 8 × 4 and 16-bit ones 4 × 4, each block 32 bytes.
  // The loops assume width and height are whole multiples of these, and src is read strictly in
  // order, one block after another.
  constexpr std::uint32_t bw = Bits == 16 ? 4 : 8;
  constexpr std::uint32_t bh = Bits == 4 ? 8 : 4;
  for (std::uint32_t by = 0; by < height; by += bh) {
    for (std::uint32_t bx = 0; bx < width; bx += bw) {
      for (std::uint32_t y = 0; y < bh; ++y) {
        // Start of row y of this block inside the output, whose rows are `width` pixels long.
        std::uint32_t* row = out + std::size_t{by + y} * width + bx;
        if constexpr (Bits == 4) {
          for (std::uint32_t x = 0; x < bw; x += 2, ++src) {
            // The high nibble is the left texel of each pair.
            row[x] = look(*src >> 4);
            row[x + 1] = look(*src & 0xF);
          }
        } else if constexpr (Bits == 8) {
          for (std::uint32_t x = 0; x < bw; ++x) row[x] = look(*src++);
        } else {
          // 16-bit texels are big-endian: the bytes 0x12, 0x34 give 0x1234.
          for (std::uint32_t x = 0; x < bw; ++x, src += 2) row[x] = look((std::uint32_t{src[0]} << 8) | src[1]);
        }
      }
    }
  }
}

// Wraps a fixed table as the `look` of decode_blocks. The table must cover every value the texel
// width can give: 16 for 4-bit, 256 for 8-bit, 65536 for 16-bit.
template <int Bits, std::size_t N>
void decode_with_table(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint32_t* out,
                       const std::array<std::uint32_t, N>& table) {
  decode_blocks<Bits>(src, width, height, out, [&](std::uint32_t v) { return table[v]; });
}

template <std::size_t N, class Make>
std::array<std::uint32_t, N> make_table(Make make) {
  std::array<std::uint32_t, N> table{};
  for (std::uint32_t v = 0; v < N; ++v) table[v] = make(v);
  return table;
}

// Every 16-bit value's pixel: a lookup is cheaper than widening three channels, and
// RGB5A3's two kinds of texel would otherwise be a branch per texel.
template <class Make>
std::unique_ptr<std::array<std::uint32_t, 65536>> make_wide_table(Make make) {
  // The 65536 four-byte entries take 256 KiB, so they are allocated on the heap and owned by the
  // static pointer in decode_texture.
  auto table = std::make_unique<std::array<std::uint32_t, 65536>>();
  for (std::uint32_t v = 0; v < 65536; ++v) (*table)[v] = make(v);
  return table;
}

// The palette as pixels, as many entries as the indexes reach; missing entries are 0.
std::vector<std::uint32_t> palette_pixels(std::span<const std::uint16_t> palette, std::uint32_t palette_format,
                                          std::uint32_t entries) {
  // Every slot starts as the pixel of an entry of 0, and indexes past the stored palette decode as
  // that. This is opaque black for RGB565 but has alpha 0 for IA8 and RGB5A3.
  std::vector<std::uint32_t> table(entries, from_palette_entry(palette_format, 0));
  // Only as many stored entries as the format can index are read; any entries past that are
  // ignored.
  const std::size_t stored = std::min<std::size_t>(entries, palette.size());
  for (std::size_t i = 0; i < stored; ++i) table[i] = from_palette_entry(palette_format, palette[i]);
  return table;
}

// 64-byte blocks of 4 × 4: sixteen (A, R) pairs, then sixteen (G, B) pairs.
void decode_rgba8(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint32_t* out) {
  // Width and height must be multiples of 4; src moves on by one 64-byte block for each 4 × 4
  // tile.
  for (std::uint32_t by = 0; by < height; by += 4) {
    for (std::uint32_t bx = 0; bx < width; bx += 4, src += 64) {
      const std::uint8_t* ar = src;
      const std::uint8_t* gb = src + 32;
      for (std::uint32_t y = 0; y < 4; ++y) {
        std::uint32_t* row = out + std::size_t{by + y} * width + bx;
        // Pairs follow raster order within the tile. The first byte of an AR pair is alpha and the
        // second is red; a GB pair holds green, then blue.
        for (std::uint32_t x = 0; x < 4; ++x, ar += 2, gb += 2) row[x] = rgba(ar[1], gb[0], gb[1], ar[0]);
      }
    }
  }
}

// 32-byte blocks of 8 × 8: four sub-blocks, top-left, top-right, bottom-left, bottom-right.
void decode_cmpr(const std::uint8_t* src, std::uint32_t width, std::uint32_t height, std::uint32_t* out) {
  for (std::uint32_t by = 0; by < height; by += 8) {
    for (std::uint32_t bx = 0; bx < width; bx += 8, src += 32) {
      // Top-left pixel of the 8 × 8 block. The sub-blocks sit 4 pixels right, 4 rows down, or both
      // from it, and each takes the next 8 bytes.
      std::uint32_t* corner = out + std::size_t{by} * width + bx;
      decode_cmpr_block(src, corner, width);
      decode_cmpr_block(src + 8, corner + 4, width);
      decode_cmpr_block(src + 16, corner + std::size_t{4} * width, width);
      decode_cmpr_block(src + 24, corner + std::size_t{4} * width + 4, width);
    }
  }
}

}  // namespace

// Unknown formats get 4 so that the rounding in decode_padded still has a block size.
std::uint32_t block_width(std::uint32_t format) {
  const FormatInfo* f = find_format(format);
  return f ? f->block_width : 4;
}

std::uint32_t block_height(std::uint32_t format) {
  const FormatInfo* f = find_format(format);
  return f ? f->block_height : 4;
}

// Rounds each side up to whole blocks, using 64 bits so that large sizes cannot wrap. CMPR at 100
// × 50 gives (100 + 7) / 8 = 13 blocks across and (50 + 7) / 8 = 7 down, so 13 × 7 × 32 = 2912
// bytes.
std::uint64_t encoded_size(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
  const FormatInfo* f = find_format(format);
  if (!f) return 0;
  const std::uint64_t across = (std::uint64_t{width} + f->block_width - 1) / f->block_width;
  const std::uint64_t down = (std::uint64_t{height} + f->block_height - 1) / f->block_height;
  return across * down * f->block_bytes;
}

bool is_supported_format(std::uint32_t format) { return find_format(format) != nullptr; }

// True only for C4, C8 and C14X2, the rows with a nonzero palette count.
bool is_palette_format(std::uint32_t format) { return palette_size(format) != 0; }

std::uint32_t palette_size(std::uint32_t format) {
  const FormatInfo* f = find_format(format);
  return f ? f->palette_entries : 0;
}

// Bytes 0–3 are two big-endian RGB565 endpoints. Bytes 4–7 are one byte per row, each holding four
// 2-bit indexes into the colours below.
void decode_cmpr_block(const std::uint8_t* block, std::uint32_t* out, std::uint32_t row_length) {
  const std::uint32_t c0 = (std::uint32_t{block[0]} << 8) | block[1];
  const std::uint32_t c1 = (std::uint32_t{block[2]} << 8) | block[3];
  const std::uint32_t r0 = widen5(c0 >> 11), g0 = widen6((c0 >> 5) & 0x3F), b0 = widen5(c0 & 0x1F);
  const std::uint32_t r1 = widen5(c1 >> 11), g1 = widen6((c1 >> 5) & 0x3F), b1 = widen5(c1 & 0x1F);
  std::uint32_t colours[4] = {rgba(r0, g0, b0, 255), rgba(r1, g1, b1, 255), 0, 0};
  // Which endpoint is larger picks the mode. c0 > c1 gives four opaque colours; otherwise,
  // including equal endpoints, there are three opaque colours and a transparent one. With c0 =
  // 0xFFFF and c1 = 0, colour 2's red is (5 × 255) >> 3 = 159 and colour 3's is (3 × 255) >> 3 =
  // 95.
  if (c0 > c1) {
    // The GameCube's weights, 5/8 and 3/8, not thirds.
    colours[2] = rgba((5 * r0 + 3 * r1) >> 3, (5 * g0 + 3 * g1) >> 3, (5 * b0 + 3 * b1) >> 3, 255);
    colours[3] = rgba((3 * r0 + 5 * r1) >> 3, (3 * g0 + 5 * g1) >> 3, (3 * b0 + 5 * b1) >> 3, 255);
  } else {
    // The average of the two endpoints with alpha 0: colour 2 is this average made opaque, and
    // colour 3 keeps it transparent.
    const std::uint32_t half = rgba((r0 + r1) >> 1, (g0 + g1) >> 1, (b0 + b1) >> 1, 0);
    colours[2] = half | rgba(0, 0, 0, 255);
    colours[3] = half;
  }
  for (std::uint32_t y = 0; y < 4; ++y, out += row_length) {
    const std::uint32_t bits = block[4 + y];
    // The most significant pair of bits is the leftmost pixel, so 0b00011011 gives colours 0, 1,
    // 2, 3 from left to right.
    out[0] = colours[bits >> 6];
    out[1] = colours[(bits >> 4) & 3];
    out[2] = colours[(bits >> 2) & 3];
    out[3] = colours[bits & 3];
  }
}

// Writes padded_width × padded_height pixels to `out`; `texels` must hold encoded_size bytes for
// those dimensions.
void decode_texture(std::uint32_t format, const std::uint8_t* texels, std::uint32_t padded_width,
                    std::uint32_t padded_height, std::span<const std::uint16_t> palette,
                    std::uint32_t palette_format, std::uint32_t* out) {
  const std::uint32_t w = padded_width, h = padded_height;
  switch (format) {
    case gx::kI4: {
      // Function-local statics, so each fixed table is built on the first call for its format and
      // reused after that. I4 uses the intensity as alpha as well.
      static const auto table = make_table<16>([](std::uint32_t v) { return grey(widen4(v), widen4(v)); });
      return decode_with_table<4>(texels, w, h, out, table);
    }
    case gx::kI8: {
      static const auto table = make_table<256>([](std::uint32_t v) { return grey(v, v); });
      return decode_with_table<8>(texels, w, h, out, table);
    }
    case gx::kIA4: {
      // IA4 keeps alpha in the high nibble and intensity in the low one.
      static const auto table = make_table<256>([](std::uint32_t v) { return grey(widen4(v & 0xF), widen4(v >> 4)); });
      return decode_with_table<8>(texels, w, h, out, table);
    }
    // IA8 is split into two bytes directly, with no table.
    case gx::kIA8: return decode_blocks<16>(texels, w, h, out, from_ia8);
    case gx::kRGB565: {
      static const auto table = make_wide_table(from_rgb565);
      return decode_with_table<16>(texels, w, h, out, *table);
    }
    case gx::kRGB5A3: {
      static const auto table = make_wide_table(from_rgb5a3);
      return decode_with_table<16>(texels, w, h, out, *table);
    }
    case gx::kRGBA8: return decode_rgba8(texels, w, h, out);
    case gx::kC4: {
      // Palette tables depend on the call's palette, so they are built on each call rather than
      // kept.
      const auto table = palette_pixels(palette, palette_format, 16);
      return decode_blocks<4>(texels, w, h, out, [&](std::uint32_t v) { return table[v]; });
    }
    case gx::kC8: {
      const auto table = palette_pixels(palette, palette_format, 256);
      return decode_blocks<8>(texels, w, h, out, [&](std::uint32_t v) { return table[v]; });
    }
    case gx::kC14X2: {
      const auto table = palette_pixels(palette, palette_format, 16384);
      // The top two bits of a C14X2 texel are dropped, which also keeps the index inside the
      // 16384-entry table.
      return decode_blocks<16>(texels, w, h, out, [&](std::uint32_t v) { return table[v & 0x3FFF]; });
    }
    case gx::kCMPR: return decode_cmpr(texels, w, h, out);
    // An unknown format leaves `out` as it was.
    default: return;
  }
}

void decode_padded(std::uint32_t format, const std::uint8_t* texels, std::span<const std::uint16_t> palette,
                   std::uint32_t palette_format, Picture& picture) {
  const std::uint32_t bw = block_width(format), bh = block_height(format);
  // Rounds each side up to whole blocks: CMPR at 100 × 50 decodes as 104 × 56.
  const std::uint32_t padded_w = (picture.width + bw - 1) / bw * bw;
  const std::uint32_t padded_h = (picture.height + bh - 1) / bh * bh;
  // Zero-filled first, so a format that decode_texture does not know leaves an all-zero picture.
  picture.pixels.assign(std::size_t{picture.width} * picture.height, 0);
  // Already a whole number of blocks: decode straight into the picture, with no scratch copy.
  if (padded_w == picture.width && padded_h == picture.height) {
    decode_texture(format, texels, padded_w, padded_h, palette, palette_format, picture.pixels.data());
    return;
  }
  std::vector<std::uint32_t> scratch(std::size_t{padded_w} * padded_h, 0);
  decode_texture(format, texels, padded_w, padded_h, palette, palette_format, scratch.data());
  // Copies the first `width` pixels of each of the first `height` padded rows, dropping the
  // padding.
  for (std::uint32_t y = 0; y < picture.height; ++y)
    std::memcpy(&picture.pixels[std::size_t{y} * picture.width], &scratch[std::size_t{y} * padded_w],
                std::size_t{picture.width} * sizeof(std::uint32_t));
}

}  // namespace launcher
