/*
 * Gives tests a second reader for PNG files, through ImageMagick's command-line tools, and a
 * picture comparison. read_png_outside asks identify for the size, then has convert print raw
 * 8-bit RGBA, and copies those bytes straight into the pixel words. expect_same_picture checks the
 * size first, so the pixel search never runs past either vector.
 */
#include "outside_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "support/spawn.h"

namespace art_testing {

launcher::Picture read_png_outside(const std::filesystem::path& path) {
  const auto size = testing_support::spawn({"/usr/bin/identify", "-format", "%w %h", path.string()});
  EXPECT_EQ(size.exit_code, 0) << size.err;
  launcher::Picture p;
  std::istringstream(size.out) >> p.width >> p.height;
  const auto raw = testing_support::spawn({"/usr/bin/convert", path.string(), "-depth", "8", "rgba:-"});
  EXPECT_EQ(raw.exit_code, 0) << raw.err;
  EXPECT_EQ(raw.out.size(), std::size_t{p.width} * p.height * 4);
  // The picture is sized from the bytes convert actually printed, so a short dump gives fewer
  // pixels instead of a copy past the end of the output.
  p.pixels.resize(raw.out.size() / 4);
  std::memcpy(p.pixels.data(), raw.out.data(), p.pixels.size() * 4);
  return p;
}

void expect_same_picture(const launcher::Picture& seen, const launcher::Picture& expected) {
  ASSERT_EQ(seen.width, expected.width);
  ASSERT_EQ(seen.height, expected.height);
  ASSERT_EQ(seen.pixels.size(), expected.pixels.size());
  // std::mismatch reads the second range as far as the first, which the size ASSERT above makes
  // equal.
  const auto mismatch = std::mismatch(seen.pixels.begin(), seen.pixels.end(), expected.pixels.begin());
  EXPECT_TRUE(mismatch.first == seen.pixels.end())
      << "first difference at pixel " << (mismatch.first - seen.pixels.begin()) << ": " << std::hex << *mismatch.first
      << " instead of " << *mismatch.second;
}

}  // namespace art_testing
