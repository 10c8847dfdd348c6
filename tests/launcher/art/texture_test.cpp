// Texture files: every GX format against values worked out by hand, palettes, the
// zlib layer, and the refusals of broken files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <functional>
#include <string>

#include "disc/image.h"
#include "launcher/art/compression_layer.h"
#include "launcher/art/gx_texture.h"
#include "launcher/art/tpl_file.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"
#include "texture_writer.h"

namespace {

using namespace art_testing;
using launcher::Picture;
using launcher::rgba;
namespace gx = launcher::gx;

// Decoded pixels are compared as whole 32-bit words. I4 and I8 put their intensity into every
// byte, so a zero texel reads as kTransparent.
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kOpaqueBlack = 0xFF000000, kTransparent = 0;

struct Probe {
  std::uint32_t x, y, pixel;
};

// One hand-worked texture. The texel bytes start zeroed and the patches overwrite them at byte
// offsets. palette_format and palette matter only for the C formats.
struct TexelCase {
  const char* what;
  std::uint32_t format, width, height;
  std::vector<std::pair<std::size_t, Bytes>> patches;  // bytes put into zeroed texel data
  std::vector<Probe> probes;
  std::uint32_t palette_format = 0;
  std::vector<std::uint16_t> palette = {};
};

// Decodes a whole built file and returns its pictures. A failure is reported with the decoder's
// message, and the caller's size check then stops the case.
std::vector<Picture> decode(const TplFile& file) {
  std::vector<Picture> pictures;
  std::string error;
  EXPECT_TRUE(launcher::decode_tpl(file.bytes, &pictures, &error)) << error;
  return pictures;
}

// Widening traced: RGB565 0x8410 has red 16 of 31 and green 32 of 63, which give 132 and 130 once
// the top bits are repeated into the low ones. RGB5A3 0x6FFF has a clear top bit, so its 3-bit
// alpha 6 widens to 0xDB. 0x3012 gives alpha 109, green 1 → 17 and blue 2 → 34.
TEST(TextureFormats, DecodeToHandWorkedPixels) {
  // Palette entries: red, green and blue in RGB565, then one more at index 15.
  const std::vector<std::uint16_t> rgb_palette = {0xF800, 0x07E0, 0x001F, 0, 0, 0, 0, 0,
                                                  0,      0,      0,      0, 0, 0, 0, 0xFFFF};
  // CMPR sub-block order traced. The top-right sub-block (byte 8) is white and black, and its row
  // 1 starts with index 3, 3/8 of 255 = 95. The bottom-left one (byte 16) is red and black, and
  // its last index row 0x40 gives black, then red. The bottom-right one (byte 24) is green. The
  // untouched top-left one has equal colours, so its index 0 is opaque black.
  const std::vector<TexelCase> cases = {
      // 16 × 16 is 2 × 2 blocks of 8 × 8 (32 bytes, 4 per row): byte 4 of block 1 is row 1, x 8 and 9.
      {"I4 high nibble first, second block", gx::kI4, 16, 16, {{32 + 4, {0x8F}}},
       {{8, 1, 0x88888888}, {9, 1, kWhite}, {0, 0, kTransparent}}},
      // 8 × 4 blocks: byte 13 of block 1 is row 1, x 8 + 5.
      {"I8 second block", gx::kI8, 16, 8, {{32 + 13, {0x80}}}, {{13, 1, 0x80808080}}},
      {"IA4 alpha in the high nibble", gx::kIA4, 8, 4, {{0, {0x3C}}}, {{0, 0, rgba(0xCC, 0xCC, 0xCC, 0x33)}}},
      // 4 × 4 blocks of 2 bytes: texel 6 of block 1 is row 1, x 4 + 2.
      {"IA8 alpha first", gx::kIA8, 8, 4, {{32 + 12, {0x40, 0x90}}}, {{6, 1, rgba(0x90, 0x90, 0x90, 0x40)}}},
      {"RGB565 widened", gx::kRGB565, 4, 4, {{0, {0x84, 0x10}}, {2, {0xF8, 0x00}}, {30, {0x07, 0xE0}}},
       {{0, 0, rgba(132, 130, 132, 255)}, {1, 0, rgba(255, 0, 0, 255)}, {3, 3, rgba(0, 255, 0, 255)}}},
      {"RGB5A3 both kinds", gx::kRGB5A3, 4, 4,
       {{0, {0x6F, 0xFF}}, {2, {0x7F, 0xFF}}, {4, {0x80, 0x00}}, {6, {0x30, 0x12}}, {8, {0xFC, 0x00}}},
       {{0, 0, rgba(255, 255, 255, 0xDB)}, {1, 0, kWhite}, {2, 0, kOpaqueBlack}, {3, 0, rgba(0, 17, 34, 109)},
        {0, 1, rgba(255, 0, 0, 255)}}},
      // Block 1 of two: (A, R) pairs at 64, (G, B) pairs at 96; texel 5 is row 1, x 4 + 1.
      {"RGBA8 split pairs", gx::kRGBA8, 8, 4, {{64 + 10, {0x11, 0x22}}, {96 + 10, {0x33, 0x44}}},
       {{5, 1, rgba(0x22, 0x33, 0x44, 0x11)}, {4, 1, kTransparent}}},
      {"C4 indexes", gx::kC4, 8, 8, {{0, {0x1F}}}, {{0, 0, rgba(0, 255, 0, 255)}, {1, 0, kWhite}}, gx::kPaletteRGB565,
       rgb_palette},
      {"C8 index", gx::kC8, 8, 4, {{3, {2}}}, {{3, 0, rgba(0, 0, 255, 255)}}, gx::kPaletteRGB565, rgb_palette},
      {"C14X2 ignores the top two bits", gx::kC14X2, 4, 4, {{0, {0xC0, 0x01}}}, {{0, 0, rgba(0, 255, 0, 255)}},
       gx::kPaletteRGB565, rgb_palette},
      {"palette of IA8 entries", gx::kC8, 8, 4, {{0, {1}}}, {{0, 0, rgba(0x90, 0x90, 0x90, 0x40)}}, gx::kPaletteIA8,
       {0, 0x4090}},
      {"palette of RGB5A3 entries", gx::kC8, 8, 4, {{0, {1}}}, {{0, 0, rgba(255, 255, 255, 0xDB)}},
       gx::kPaletteRGB5A3, {0, 0x6FFF}},
      // A short palette reads as zero entries: opaque black in RGB565, transparent in the others.
      {"short RGB565 palette", gx::kC8, 8, 4, {{0, {16, 255}}}, {{0, 0, kOpaqueBlack}, {1, 0, kOpaqueBlack}},
       gx::kPaletteRGB565, rgb_palette},
      {"short IA8 palette", gx::kC8, 8, 4, {{0, {16}}}, {{0, 0, kTransparent}}, gx::kPaletteIA8, rgb_palette},
      {"short RGB5A3 palette", gx::kC8, 8, 4, {{0, {16}}}, {{0, 0, kTransparent}}, gx::kPaletteRGB5A3, rgb_palette},
      // CMPR: c0 = red > c1 = blue, indexes 0 1 2 3 in the top row: mixes of 5/8 and 3/8.
      {"CMPR four colours", gx::kCMPR, 8, 8, {{0, {0xF8, 0x00, 0x00, 0x1F, 0x1B}}},
       {{0, 0, rgba(255, 0, 0, 255)}, {1, 0, rgba(0, 0, 255, 255)}, {2, 0, rgba(159, 0, 95, 255)},
        {3, 0, rgba(95, 0, 159, 255)}}},
      // c0 < c1: index 2 is the half-way colour, index 3 the same colour made transparent.
      {"CMPR three colours", gx::kCMPR, 8, 8, {{0, {0x00, 0x1F, 0xF8, 0x00, 0x1B}}},
       {{2, 0, rgba(127, 0, 127, 255)}, {3, 0, rgba(127, 0, 127, 0)}}},
      {"CMPR equal colours are three-colour", gx::kCMPR, 8, 8, {{0, {0x84, 0x10, 0x84, 0x10, 0x03}}},
       {{3, 0, rgba(132, 130, 132, 0)}}},
      // Sub-blocks: top-left, top-right, bottom-left, bottom-right; index rows top to bottom.
      {"CMPR sub-block order", gx::kCMPR, 8, 8,
       {{8, {0xFF, 0xFF, 0, 0, 0, 0xC0}}, {16, {0xF8, 0, 0, 0, 0, 0, 0, 0x40}}, {24, {0x07, 0xE0, 0, 0}}},
       {{4, 0, kWhite}, {4, 1, rgba(95, 95, 95, 255)}, {0, 0, kOpaqueBlack}, {0, 4, rgba(255, 0, 0, 255)},
        {0, 7, kOpaqueBlack}, {1, 7, rgba(255, 0, 0, 255)}, {7, 7, rgba(0, 255, 0, 255)}}},
  };
  for (const TexelCase& c : cases) {
    SCOPED_TRACE(c.what);
    TplImage image;
    image.width = c.width;
    image.height = c.height;
    image.format = c.format;
    // Zeroed texel data of exactly the size the format needs; patches must fit inside it, because
    // the copy does not grow the vector.
    image.texels.assign(launcher::encoded_size(c.format, c.width, c.height), 0);
    for (const auto& [offset, bytes] : c.patches) std::copy(bytes.begin(), bytes.end(), image.texels.begin() + offset);
    image.with_palette = launcher::is_palette_format(c.format);
    image.palette_format = c.palette_format;
    image.palette = c.palette;
    const std::vector<Picture> pictures = decode(make_tpl({image}));
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_EQ(pictures[0].width, c.width);
    ASSERT_EQ(pictures[0].height, c.height);
    // Probes index row-major by the case's width, which the ASSERTs above matched to the decoded
    // picture.
    for (const Probe& p : c.probes)
      EXPECT_EQ(pictures[0].pixels[p.y * c.width + p.x], p.pixel) << "at " << p.x << ", " << p.y;
  }
}

// 13 × 7 I8 takes 2 × 2 blocks of 8 × 4, 32 bytes each, 128 in all. Block 3, the bottom-right one,
// starts at byte 96, and (12, 6) is its row 2, column 4, texel 2·8 + 4 = 20.
TEST(TextureFormats, SizesThatAreNotWholeBlocksKeepTheirSize) {
  // 13 × 7 I8 takes 2 × 2 blocks of 8 × 4; (12, 6) is texel 20 of block 3.
  TplImage image = texture(13, 7, gx::kI8, Bytes(128, 0));
  image.texels[96 + 20] = 0x42;
  image.texels[96 + 21] = 0x99;  // x 13 lies outside the picture
  // 5 × 3 CMPR fits one 8 × 8 block of 32 bytes. Bytes 8 and 9 are the first colour of the
  // top-right sub-block, and its zero indexes pick that colour for columns 4 to 7.
  TplImage cmpr = texture(5, 3, gx::kCMPR, Bytes(32, 0));
  cmpr.texels[8] = 0xFF;  // top-right sub-block white: column 4 is inside
  cmpr.texels[9] = 0xFF;
  const std::vector<Picture> pictures = decode(make_tpl({image, cmpr}));
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].width, 13u);
  EXPECT_EQ(pictures[0].height, 7u);
  ASSERT_EQ(pictures[0].pixels.size(), 13u * 7);
  // The last pixel is (12, 6), whose 0x42 fills every byte; the 0x99 beside it falls outside the
  // picture.
  EXPECT_EQ(pictures[0].pixels.back(), 0x42424242u);
  // The picture holds 5 × 3 = 15 pixels, not the 64 of the whole block.
  EXPECT_EQ(pictures[1].pixels.size(), 15u);
  EXPECT_EQ(pictures[1].pixels[4], kWhite);
  // Column 3 lies in the untouched top-left sub-block, whose equal zero colours make index 0
  // opaque black.
  EXPECT_EQ(pictures[1].pixels[3], kOpaqueBlack);
}

// Each damage changes a fresh copy of one valid two-image file, the second a C8 with a palette,
// and must be refused with its message. Layout used by the damage: the image count at 4, the table
// offset at 8, then 8 table bytes for each image from 12 (header offset, palette header offset),
// so 12 + 8 and 12 + 12 belong to image 1.
TEST(TextureFiles, RefuseBrokenFilesWhole) {
  TplImage first = texture(8, 4, gx::kI8, Bytes(32, 7));
  const TplImage second = palette_texture(8, 4, gx::kC8, Bytes(32, 1), gx::kPaletteRGB565, {0xF800, 0x07E0});
  const TplFile good = make_tpl({first, second});
  // In the image header the height is at +0, the width at +2, the format at +4 and the texel
  // offset at +8. In the palette header the entry count is at +0, the format at +4 and the data
  // offset at +8.
  const std::uint32_t h2 = good.image_headers[1], p2 = good.palette_headers[1];
  // Limits traced against this size: a table at size − 15 leaves 15 bytes for two 8-byte entries,
  // texels at size − 31 leave 31 of the 32 an 8 × 4 C8 needs, and palette data at size − 3 leaves
  // 3 bytes for two 2-byte entries.
  const std::uint32_t size = static_cast<std::uint32_t>(good.bytes.size());

  struct Damage {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* message;
  };
  const std::vector<Damage> cases = {
      {"too short", [](Bytes& b) { b.resize(11); }, "not a TPL file"},
      {"wrong magic", [](Bytes& b) { b[3] = 0x31; }, "not a TPL file"},
      {"too many images", [](Bytes& b) { put_be32(b, 4, 4097); }, "bad image table"},
      {"table past the end", [&](Bytes& b) { put_be32(b, 8, size - 15); }, "bad image table"},
      {"header offset that would wrap", [](Bytes& b) { put_be32(b, 12 + 8, 0xFFFFFFF8); }, "bad image header"},
      {"header past the end", [&](Bytes& b) { put_be32(b, 12 + 8, size - 11); }, "bad image header"},
      {"height 0", [&](Bytes& b) { put_be16(b, h2, 0); }, "unsupported image"},
      {"width 0", [&](Bytes& b) { put_be16(b, h2 + 2, 0); }, "unsupported image"},
      {"width 4097", [&](Bytes& b) { put_be16(b, h2 + 2, 4097); }, "unsupported image"},
      {"height 4097", [&](Bytes& b) { put_be16(b, h2, 4097); }, "unsupported image"},
      {"format 7", [&](Bytes& b) { put_be32(b, h2 + 4, 7); }, "unsupported image"},
      {"format 11", [&](Bytes& b) { put_be32(b, h2 + 4, 11); }, "unsupported image"},
      {"format 12", [&](Bytes& b) { put_be32(b, h2 + 4, 12); }, "unsupported image"},
      {"format 13", [&](Bytes& b) { put_be32(b, h2 + 4, 13); }, "unsupported image"},
      {"format 15", [&](Bytes& b) { put_be32(b, h2 + 4, 15); }, "unsupported image"},
      {"texels cut short", [&](Bytes& b) { put_be32(b, h2 + 8, size - 31); }, "image data cut short"},
      {"texel offset that would wrap", [&](Bytes& b) { put_be32(b, h2 + 8, 0xFFFFFFF0); }, "image data cut short"},
      {"no palette header", [](Bytes& b) { put_be32(b, 12 + 12, 0); }, "palette missing"},
      {"palette header past the end", [&](Bytes& b) { put_be32(b, 12 + 12, size - 11); }, "palette missing"},
      {"palette format 3", [&](Bytes& b) { put_be32(b, p2 + 4, 3); }, "bad palette"},
      {"palette data past the end", [&](Bytes& b) { put_be32(b, p2 + 8, size - 3); }, "bad palette"},
      {"palette longer than the file", [&](Bytes& b) { put_be16(b, p2, 0xFFFF); }, "bad palette"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good.bytes;
    c.damage(bytes);
    // The list is seeded with one white pixel. After a refusal it must still hold exactly that, so
    // nothing was appended or cleared.
    std::vector<Picture> pictures(1, solid(1, 1, kWhite));
    std::string error;
    EXPECT_FALSE(launcher::decode_tpl(bytes, &pictures, &error));
    EXPECT_EQ(error, c.message);
    // Nothing of a broken file is delivered, not even the images before the break.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].pixels[0], kWhite);
  }

  std::vector<Picture> pictures;
  ASSERT_TRUE(launcher::decode_tpl(good.bytes, &pictures, nullptr));
  ASSERT_EQ(pictures.size(), 2u);
  // I8 value 7 fills all four bytes. C8 index 1 picks palette entry 0x07E0, which is pure green.
  EXPECT_EQ(pictures[0].pixels[0], 0x07070707u);
  EXPECT_EQ(pictures[1].pixels[0], rgba(0, 255, 0, 255));
  // A palette offset given with a format without a palette is ignored.
  Bytes bytes = good.bytes;
  // 12 + 4 is image 0's palette header offset, and image 0 is I8.
  put_be32(bytes, 12 + 4, 0xFFFFFFF0);
  EXPECT_TRUE(launcher::decode_tpl(bytes, &pictures, nullptr));
}

// Each 4096 × 2048 I4 image is 4 MiB of texels, at half a byte a pixel. Two of them make one 4096
// × 4096 picture's worth and are accepted; a third goes over.
TEST(TextureFiles, CapTheDecodedPixelsOfOneFile) {
  // Image headers may share texel data: a 4 MiB file could otherwise ask for 4096
  // pictures of 4096 × 4096. One largest picture's worth is taken, more is refused.
  TplImage half = texture(4096, 2048, gx::kI4, Bytes(4u << 20, 0x5A));
  TplFile two = make_tpl({half, half});
  TplFile three = make_tpl({half, half, half});
  std::vector<Picture> pictures;
  std::string error;
  ASSERT_TRUE(launcher::decode_tpl(two.bytes, &pictures, &error)) << error;
  ASSERT_EQ(pictures.size(), 2u);
  // 0x5A has 5 in the high nibble and A in the low one. The last pixel has an odd x, so it takes
  // A, repeated in every byte.
  EXPECT_EQ(pictures[1].pixels.back(), 0xAAAAAAAAu);

  // Hand-built file whose 4096 table entries all point at one 4096 × 2048 I4 header. The palette
  // offsets are left zero and the texels follow the header's 32 bytes. It is only as big as one
  // picture's texels plus the table, yet it names 4096 pictures of 8 M pixels each.
  Bytes shared(12 + 8 * 4096 + 32 + half.texels.size(), 0);
  put_be32(shared, 0, 0x0020AF30);
  put_be32(shared, 4, 4096);
  put_be32(shared, 8, 12);
  const std::uint32_t header = 12 + 8 * 4096;
  for (std::uint32_t i = 0; i < 4096; ++i) put_be32(shared, 12 + 8 * i, header);
  put_be16(shared, header, 2048);
  put_be16(shared, header + 2, 4096);
  put_be32(shared, header + 4, gx::kI4);
  put_be32(shared, header + 8, header + 32);
  // Both files must be refused as a whole and leave the cleared list empty.
  for (const Bytes* bytes : {&three.bytes, &shared}) {
    pictures.clear();
    EXPECT_FALSE(launcher::decode_tpl(*bytes, &pictures, &error));
    EXPECT_EQ(error, "unsupported image");
    EXPECT_TRUE(pictures.empty());
  }
}

// Seeded with one default picture, so the success must visibly replace the list with an empty one.
TEST(TextureFiles, NoImagesIsAnEmptyList) {
  std::vector<Picture> pictures(1);
  EXPECT_TRUE(launcher::decode_tpl(make_tpl({}).bytes, &pictures, nullptr));
  EXPECT_TRUE(pictures.empty());
}

// Declared ahead because the tests above its definition build their streams with it.
Bytes zero_bomb(std::uint32_t stated, std::uint32_t mib);

// The checks probe the layout zero_bomb writes: four bytes of stated size, low byte first, four
// zero bytes, then the zlib stream at offset 8. compressed_size gives the stated size for that
// layout and 0 otherwise.
TEST(CompressionLayer, TellsWrappedFilesApart) {
  const Bytes plain = make_tpl({texture(8, 4, gx::kI8, Bytes(32, 9))}).bytes;
  const Bytes wrapped = wrap(plain);
  EXPECT_EQ(launcher::compressed_size(wrapped), plain.size());
  EXPECT_EQ(launcher::compressed_size(plain), 0u);
  Bytes not_zero = wrapped;
  not_zero[6] = 1;
  EXPECT_EQ(launcher::compressed_size(not_zero), 0u);
  Bytes other_stream = wrapped;
  // Changing only the stream's first byte is enough for the file to count as plain.
  other_stream[8] = 0x79;
  EXPECT_EQ(launcher::compressed_size(other_stream), 0u);
  EXPECT_EQ(launcher::compressed_size(Bytes(wrapped.begin(), wrapped.begin() + 10)), 0u);
  EXPECT_EQ(launcher::compressed_size(wrap(plain, 0)), 0u);  // size 0: taken as plain
}

// inflate_layer must deliver exactly the stated n bytes, so a size one too small or one too large
// fails.
TEST(CompressionLayer, InflatesIntoExactlyTheStatedSize) {
  const Bytes plain = make_tpl({texture(8, 4, gx::kI8, Bytes(32, 9))}).bytes;
  const auto n = static_cast<std::uint32_t>(plain.size());
  Bytes out;
  ASSERT_TRUE(launcher::inflate_layer(wrap(plain), n, &out));
  EXPECT_EQ(out, plain);
  // Trailing padding after the stream's end is not part of it.
  Bytes padded = wrap(plain);
  // 20 zero bytes after the end of the stream must count neither as data nor as an error.
  padded.resize(padded.size() + 20, 0);
  EXPECT_TRUE(launcher::inflate_layer(padded, n, &out));

  EXPECT_FALSE(launcher::inflate_layer(wrap(plain), n - 1, &out));
  EXPECT_FALSE(launcher::inflate_layer(wrap(plain), n + 1, &out));
  Bytes broken = wrap(plain);
  broken[broken.size() - 6] ^= 0xFF;
  EXPECT_FALSE(launcher::inflate_layer(broken, n, &out));
  Bytes cut = wrap(plain);
  cut.resize(cut.size() - 8);
  // Without its last 8 bytes the stream never ends.
  EXPECT_FALSE(launcher::inflate_layer(cut, n, &out));

  // 0xFFFFFFFF is over kMaxInflatedSize, so it is refused before any inflation.
  EXPECT_FALSE(launcher::inflate_layer(wrap(plain, 0xFFFFFFFF), 0xFFFFFFFF, &out));
  EXPECT_EQ(out, plain);  // failures leave the output alone
}

TEST(CompressionLayer, CapsTheStatedSize) {
  // Real textures are a few MiB: a stream that truly holds more than the cap is refused.
  constexpr std::uint32_t cap_mib = launcher::kMaxInflatedSize >> 20;
  Bytes out;
  EXPECT_TRUE(launcher::inflate_layer(zero_bomb(cap_mib << 20, cap_mib), cap_mib << 20, &out));
  EXPECT_EQ(out.size(), launcher::kMaxInflatedSize);
  EXPECT_FALSE(launcher::inflate_layer(zero_bomb((cap_mib + 1) << 20, cap_mib + 1), (cap_mib + 1) << 20, &out));
}

// A wrapped file stating `stated` bytes whose stream holds `mib` MiB of zeros.
Bytes zero_bomb(std::uint32_t stated, std::uint32_t mib) {
  // Eight-byte prefix with the stated size in bytes 0 to 3, low byte first, then a level-1 deflate
  // stream. Rounds 0 to mib−1 each feed the same MiB of zeros; round mib feeds nothing and
  // finishes, so mib = 2 takes three rounds. The inner loop drains 64 KiB at a time and stops once
  // deflate leaves room in the buffer, meaning no output is pending.
  const Bytes chunk(1u << 20, 0);
  Bytes out(8, 0);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(stated >> (8 * i));
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 1), Z_OK);
  std::uint8_t buffer[1 << 16];
  for (std::uint32_t i = 0; i <= mib; ++i) {
    z.next_in = const_cast<Bytef*>(chunk.data());
    z.avail_in = i < mib ? static_cast<uInt>(chunk.size()) : 0;
    const int flush = i < mib ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

TEST(CompressionLayerDeathTest, InflatesNoMoreThanStated) {
  // 512 MiB of zeros stated as 1,000 bytes, inflated with 256 MiB of address space to
  // spare: an inflation that grows its buffer until the stream ends dies of it.
  const Bytes bomb = zero_bomb(1000, 512);
  auto inflate_with_little_room = [&] {
    long pages = 0;
    // The first field of /proc/self/statm is the program's total size in pages, so pages × page
    // size is the present address space.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    // The exit codes tell the outcomes apart: 2 means statm was unreadable, 3 that the limit was
    // not set, 4 that the inflation was accepted, and 0 that it was refused as expected.
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(2);
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256u << 20);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(3);
    Bytes out;
    // _Exit ends the death-test child at once with that code, skipping destructors and exit
    // handlers.
    std::_Exit(launcher::inflate_layer(bomb, 1000, &out) ? 4 : 0);
  };
  EXPECT_EXIT(inflate_with_little_room(),
      ::testing::ExitedWithCode(0), "");
}

// One disc holds the same two-tile texture plain and wrapped, beside files that must fail: a
// stated size 4 too large, a stream with a flipped byte, a file with no images, bytes that are no
// texture, and a lone tile.
TEST(TextureFiles, ReadFromTheDiscWithAndWithoutTheLayer) {
  // Two 320 × 16 tiles side by side join to 640 × 16; one alone forms no row.
  TplImage tile = rgba8_image(solid(320, 16, rgba(10, 20, 30, 255)));
  const Bytes plain = make_tpl({tile, tile}).bytes;
  const Bytes empty = make_tpl({}).bytes;
  const std::vector<testing_support::DiscFile> files = {
      {"plain.tpl", plain},
      {"wrapped.tpl", wrap(plain)},
      {"wrong_size.tpl", wrap(plain, static_cast<std::uint32_t>(plain.size() + 4))},
      {"broken.tpl", [&] {
         Bytes b = wrap(plain);
         // Byte 20 lies past the 8-byte prefix, in the zlib stream.
         b[20] ^= 0x55;
         return b;
       }()},
      {"empty.tpl", empty},
      {"not_tpl.tpl", Bytes(64, 1)},
      {"one_tile.tpl", make_tpl({tile}).bytes},
  };
  testing_support::TempDir dir;
  const std::string path = (dir / "disc.iso").string();
  testing_support::write_disc(path, "GZXE01", testing_support::make_dol({Bytes(64, 0)}), files);
  disc::Image image;
  ASSERT_TRUE(image.open(path, nullptr));

  for (const char* name : {"plain.tpl", "wrapped.tpl"}) {
    SCOPED_TRACE(name);
    std::vector<Picture> pictures;
    ASSERT_TRUE(launcher::read_tpl(image, name, &pictures));
    ASSERT_EQ(pictures.size(), 2u);
    // Pixel 5 of the second picture shows that both tiles were decoded, not only the first.
    EXPECT_EQ(pictures[1].pixels[5], rgba(10, 20, 30, 255));
    Picture joined;
    ASSERT_TRUE(launcher::read_joined_picture(image, name, &joined));
    EXPECT_EQ(joined.width, 640u);
    EXPECT_EQ(joined.height, 16u);
  }
  // empty.tpl decodes to an empty list, yet read_tpl must still report failure; missing.tpl is not
  // on the disc at all.
  for (const char* name : {"wrong_size.tpl", "broken.tpl", "empty.tpl", "not_tpl.tpl", "missing.tpl"}) {
    SCOPED_TRACE(name);
    std::vector<Picture> pictures;
    EXPECT_FALSE(launcher::read_tpl(image, name, &pictures));
  }
  Picture joined;
  EXPECT_FALSE(launcher::read_joined_picture(image, "one_tile.tpl", &joined));
}

}  // namespace
