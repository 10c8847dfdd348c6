// The block-compressed format against a decoder we did not write: its 4 × 4 sub-blocks
// are DXT1 blocks with big-endian colours and mirrored index bits, so the same picture
// re-packed as DXT1 and decoded by libsquish must give the same pixels. The one planned
// difference is the four-colour mixes: this hardware weighs them 5/8 and 3/8, DXT1
// decoders 2/3 and 1/3, so those may differ by |c0 - c1| / 24 plus rounding.
#include <gtest/gtest.h>
#include <squish.h>

#include <cstdlib>

#include "launcher/art/gx_texture.h"
#include "launcher/art/tpl_file.h"
#include "texture_writer.h"

namespace {

using namespace art_testing;
using launcher::Picture;

constexpr std::uint32_t kWidth = 64, kHeight = 48;

std::uint32_t channel(std::uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }

// Channel c (0 red, 1 green, 2 blue) of an RGB565 colour, widened to 8 bits.
int widened(std::uint32_t colour, int c) {
  if (c == 1) {
    const std::uint32_t v = (colour >> 5) & 0x3F;
    return static_cast<int>((v << 2) | (v >> 4));
  }
  const std::uint32_t v = c == 0 ? colour >> 11 : colour & 0x1F;
  return static_cast<int>((v << 3) | (v >> 2));
}

// A 4 × 4 sub-block as DXT1 stores it: little-endian colours, leftmost texel in the low bits.
void to_dxt1(const std::uint8_t* gc, std::uint8_t* dxt) {
  dxt[0] = gc[1];
  dxt[1] = gc[0];
  dxt[2] = gc[3];
  dxt[3] = gc[2];
  for (int row = 0; row < 4; ++row) {
    const std::uint8_t b = gc[4 + row];
    dxt[4 + row] = static_cast<std::uint8_t>((b >> 6) | ((b >> 2) & 0x0C) | ((b << 2) & 0x30) | (b << 6));
  }
}

TEST(CmprReference, SamePixelsAsLibsquishDxt1) {
  Bytes texels(launcher::encoded_size(launcher::gx::kCMPR, kWidth, kHeight));
  std::srand(7);
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(std::rand() >> 7);
  // Make sure both modes and equal colours occur, whatever the random bytes gave.
  for (std::size_t sub = 0; sub < texels.size() / 8; sub += 5) {
    texels[8 * sub + 2] = texels[8 * sub];
    texels[8 * sub + 3] = texels[8 * sub + 1];
  }

  TplImage image = texture(kWidth, kHeight, launcher::gx::kCMPR, texels);
  std::vector<Picture> pictures;
  ASSERT_TRUE(launcher::decode_tpl(make_tpl({image}).bytes, &pictures, nullptr));
  const Picture& ours = pictures.at(0);

  // Re-pack: each 8 × 8 block holds four sub-blocks in raster order; DXT1 keeps 4 × 4
  // blocks in raster order over the whole picture.
  Bytes dxt(texels.size());
  std::vector<const std::uint8_t*> source_of(kWidth / 4 * (kHeight / 4));
  const std::uint8_t* block = texels.data();
  for (std::uint32_t by = 0; by < kHeight; by += 8) {
    for (std::uint32_t bx = 0; bx < kWidth; bx += 8, block += 32) {
      for (std::uint32_t s = 0; s < 4; ++s) {
        const std::uint32_t x = bx + (s & 1) * 4, y = by + (s >> 1) * 4;
        const std::size_t index = y / 4 * (kWidth / 4) + x / 4;
        to_dxt1(block + 8 * s, dxt.data() + 8 * index);
        source_of[index] = block + 8 * s;
      }
    }
  }
  std::vector<std::uint8_t> reference(std::size_t{kWidth} * kHeight * 4);
  squish::DecompressImage(reference.data(), kWidth, kHeight, dxt.data(), squish::kDxt1);

  int mixes = 0, transparent = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const std::uint8_t* gc = source_of[y / 4 * (kWidth / 4) + x / 4];
      const std::uint32_t c0 = (gc[0] << 8) | gc[1], c1 = (gc[2] << 8) | gc[3];
      const std::uint32_t index = (gc[4 + y % 4] >> (6 - 2 * (x % 4))) & 3;
      const std::uint32_t mine = ours.pixels[y * kWidth + x];
      const std::uint8_t* theirs = &reference[(std::size_t{y} * kWidth + x) * 4];
      if (c0 <= c1 && index == 3) {
        // Transparent; the colour of a transparent texel is each decoder's own.
        EXPECT_EQ(channel(mine, 3), 0u);
        EXPECT_EQ(theirs[3], 0);
        ++transparent;
      } else if (c0 > c1 && index >= 2) {
        for (int c = 0; c < 3; ++c) {
          const int spread = std::abs(widened(c0, c) - widened(c1, c));
          EXPECT_LE(std::abs(static_cast<int>(channel(mine, c)) - theirs[c]), 1 + spread / 24) << "channel " << c;
        }
        ++mixes;
        EXPECT_EQ(channel(mine, 3), theirs[3]);
      } else {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(channel(mine, c), theirs[c]) << "channel " << c;
      }
    }
  }
  EXPECT_GT(mixes, 100);
  EXPECT_GT(transparent, 20);
}

}  // namespace
