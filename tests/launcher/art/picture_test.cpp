// The picture operations, one table of cases: joining tiles, alpha from a mask, crop,
// trim and removing a light backdrop with the specks left over.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/art/picture.h"
#include "texture_writer.h"

namespace {

using art_testing::solid;
using launcher::Picture;
using launcher::rgba;

// Tile t's pixel at (x, y): every pixel of every tile tells where it came from.
std::uint32_t marker(std::uint32_t t, std::uint32_t x, std::uint32_t y) { return t | (x << 8) | (y << 20); }

// Builds a w × h picture of marker values, so a probe after join, crop or trim shows which tile
// and which source pixel landed there. For example, marker(1, 5, 10) = 1 + 5·256 + 10·1048576 =
// 10487041. The three fields stay apart while t < 256 and x, y < 4096.
Picture tile(std::uint32_t t, std::uint32_t w, std::uint32_t h) {
  Picture p = solid(w, h, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) p.pixels[y * w + x] = marker(t, x, y);
  return p;
}

// Tiles numbered in order, each {width, height}.
std::vector<Picture> tiles(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
  // Tile numbers follow the order of sizes, so tile t in an expectation is the t-th size given.
  std::vector<Picture> out;
  for (std::size_t t = 0; t < sizes.size(); ++t)
    out.push_back(tile(static_cast<std::uint32_t>(t), sizes[t].first, sizes[t].second));
  return out;
}

// Fills columns x0..x0+w−1 of rows y0..y0+h−1 with pixel. The rectangle must lie inside p, because
// the indexes are not checked.
void paint(Picture& p, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t pixel) {
  for (std::uint32_t y = y0; y < y0 + h; ++y)
    for (std::uint32_t x = x0; x < x0 + w; ++x) p.pixels[y * p.width + x] = pixel;
}

// Takes p by value, so cases can paint on the shared clear canvas without changing it for the
// cases after them. Nested calls add one rectangle after another.
Picture painted(Picture p, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t pixel) {
  paint(p, x0, y0, w, h, pixel);
  return p;
}

// The backdrop cases clear kLight borders and keep kDark areas. kClearedLight is kLight with alpha
// 0, the pixel the probes expect where a light border was cleared.
constexpr std::uint32_t kLight = rgba(200, 200, 200, 255), kDark = rgba(20, 30, 40, 255);
constexpr std::uint32_t kClearedLight = rgba(200, 200, 200, 0);

// One pixel that a result picture must hold at (x, y).
struct Probe {
  std::uint32_t x, y, pixel;
};
// One result picture: its size plus optional probes. With no probes only the size is checked.
struct Expected {
  std::uint32_t width, height;
  std::vector<Probe> probes = {};
};
// ok is the operation's own success flag where it has one, else true; pictures holds every picture
// the operation returned, in order.
struct Result {
  bool ok = true;
  std::vector<Picture> pictures;
};
// expected has one entry for each returned picture, so an empty list demands that the operation
// return none. ok is the flag the case must see; it is false only for the mask of another size.
struct Case {
  const char* what;
  std::function<Result()> run;
  std::vector<Expected> expected;
  bool ok = true;
};

// Wraps the single picture of an operation that reports no failure.
Result one(Picture p) { return {true, {std::move(p)}}; }
// Joins fresh marker tiles of the given sizes and returns every joined picture. An empty result
// means that no row was formed.
Result joined(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
  return {true, launcher::join_tiles(tiles(sizes))};
}
// Fills a picture of the mask's size with one pixel, so only the mask decides the alpha the probes
// see, and keeps the flag alpha_from_mask returns.
Result masked(std::uint32_t pixel, const Picture& mask) {
  Picture p = solid(mask.width, mask.height, pixel);
  const bool ok = launcher::alpha_from_mask(p, mask);
  return {ok, {std::move(p)}};
}
// remove_backdrop works in place; the changed picture is then the single result.
Result backdrop_removed(Picture p) {
  launcher::remove_backdrop(p);
  return one(std::move(p));
}

TEST(PictureOperations, Cases) {
  // Crops read back where their pixels came from. Cut at (90, 95) with 50 × 50 asked, the crop
  // keeps columns 90..99 and rows 95..99, so it is 10 × 5, and its (9, 4) is marker(0, 99, 99).
  const Picture hundred = tile(0, 100, 100);
  // Fully transparent canvas. Trim traced: dark at (2, 8) and light at (5, 3) give the box x 2..5,
  // y 3..8, that is 4 × 6, with dark at (0, 5), light at (3, 0) and the corner (0, 0) still clear.
  const Picture clear = solid(20, 20, 0);
  // Join expectations traced: two 320-wide tiles put tile 1's (5, 10) at (325, 10). Four tiles
  // stack into 640 × 512, with tile 2 starting at row 256. Six give a 640 × 512 picture and then a
  // 640 × 256 one, whose right half begins with tile 5. With a 100-wide tile between two runs, the
  // runs become two pictures, led by tiles 0 and 3.
  const std::vector<Case> cases = {
      {"join: one 640-wide tile is no row", [] { return joined({{640, 64}}); }, {}},
      {"join: two 320 x 256", [] { return joined({{320, 256}, {320, 256}}); },
       {{640, 256, {{0, 0, marker(0, 0, 0)}, {319, 255, marker(0, 319, 255)}, {325, 10, marker(1, 5, 10)}}}}},
      {"join: four tiles stack to 512", [] { return joined({{320, 256}, {320, 256}, {320, 256}, {320, 256}}); },
       {{640, 512, {{0, 256, marker(2, 0, 0)}, {639, 511, marker(3, 319, 255)}}}}},
      {"join: six tiles give 512 and 256",
       [] { return joined({{320, 256}, {320, 256}, {320, 256}, {320, 256}, {320, 256}, {320, 256}}); },
       {{640, 512}, {640, 256, {{320, 0, marker(5, 0, 0)}}}}},
      {"join: 512 then 256 jumps past 640", [] { return joined({{512, 64}, {256, 64}}); }, {}},
      {"join: 256, 256, 128", [] { return joined({{256, 64}, {256, 64}, {128, 64}}); },
       {{640, 64, {{512, 3, marker(2, 0, 3)}}}}},
      {"join: a stray tile between runs parts them",
       [] { return joined({{320, 64}, {320, 64}, {100, 64}, {320, 64}, {320, 64}}); },
       {{640, 64, {{0, 0, marker(0, 0, 0)}}}, {640, 64, {{0, 0, marker(3, 0, 0)}}}}},
      {"join: the walk stops at another height", [] { return joined({{320, 128}, {320, 256}}); }, {}},
      {"join: a tile of another height starts the next run",
       [] { return joined({{320, 128}, {320, 64}, {320, 64}}); }, {{640, 64, {{0, 0, marker(1, 0, 0)}}}}},

      {"mask: white keeps alpha", [] { return masked(rgba(1, 2, 3, 200), solid(4, 2, 0xFFFFFFFF)); },
       {{4, 2, {{3, 1, rgba(1, 2, 3, 200)}}}}},
      {"mask: black clears alpha", [] { return masked(rgba(1, 2, 3, 200), solid(4, 2, rgba(0, 0, 0, 255))); },
       {{4, 2, {{0, 0, rgba(1, 2, 3, 0)}}}}},
      // L = (299 + 587 + 114) * 128 / 1000 = 128; 200 * 128 / 255 = 100.
      {"mask: grey scales", [] { return masked(rgba(1, 2, 3, 200), solid(1, 1, rgba(128, 128, 128, 0))); },
       {{1, 1, {{0, 0, rgba(1, 2, 3, 100)}}}}},
      // L = 299 * 255 / 1000 = 76; 200 * 76 / 255 = 59.
      {"mask: red weighs 299", [] { return masked(rgba(1, 2, 3, 200), solid(1, 1, rgba(255, 0, 0, 255))); },
       {{1, 1, {{0, 0, rgba(1, 2, 3, 59)}}}}},
      {"mask: another size changes nothing",
       [] {
         // A 2 × 4 mask against a 4 × 2 picture has the same pixel count but another shape. Only a
         // check of width and height catches it. The picture must keep alpha 200 and the flag must
         // be false.
         Picture p = solid(4, 2, rgba(1, 2, 3, 200));
         const bool ok = launcher::alpha_from_mask(p, solid(2, 4, 0));
         return Result{ok, {std::move(p)}};
       },
       {{4, 2, {{0, 0, rgba(1, 2, 3, 200)}}}}, false},

      {"crop: cut at the edges", [&] { return one(launcher::crop(hundred, 90, 95, 50, 50)); },
       {{10, 5, {{0, 0, marker(0, 90, 95)}, {9, 4, marker(0, 99, 99)}}}}},
      {"crop: inside", [&] { return one(launcher::crop(hundred, 10, 20, 30, 40)); },
       {{30, 40, {{29, 39, marker(0, 39, 59)}}}}},
      {"crop: x beyond the width", [&] { return one(launcher::crop(hundred, 100, 0, 5, 5)); }, {{0, 0}}},
      {"crop: y beyond the height", [&] { return one(launcher::crop(hundred, 0, 100, 5, 5)); }, {{0, 0}}},

      {"trim: nothing visible", [&] { return one(launcher::trim(clear)); }, {{0, 0}}},
      {"trim: one visible pixel", [&] { return one(launcher::trim(painted(clear, 7, 3, 1, 1, kDark))); },
       {{1, 1, {{0, 0, kDark}}}}},
      {"trim: the box of every visible pixel",
       [&] { return one(launcher::trim(painted(painted(clear, 2, 8, 1, 1, kDark), 5, 3, 1, 1, kLight))); },
       {{4, 6, {{0, 5, kDark}, {3, 0, kLight}, {0, 0, 0}}}}},

      {"backdrop: a light border is cleared, colour kept",
       [] { return backdrop_removed(painted(solid(12, 12, kLight), 2, 2, 8, 8, kDark)); },
       {{12, 12, {{0, 0, kClearedLight}, {11, 5, kClearedLight}, {2, 2, kDark}, {9, 9, kDark}}}}},
      {"backdrop: 149 is too dark", [] { return backdrop_removed(solid(10, 10, rgba(149, 149, 149, 255))); },
       {{10, 10, {{0, 0, rgba(149, 149, 149, 255)}}}}},
      {"backdrop: a spread of 75 is too colourful",
       [] { return backdrop_removed(solid(10, 10, rgba(255, 255, 180, 255))); },
       {{10, 10, {{0, 0, rgba(255, 255, 180, 255)}}}}},
      {"backdrop: a light area inside a dark frame stays",
       [] { return backdrop_removed(painted(solid(12, 12, kDark), 2, 2, 8, 8, kLight)); },
       {{12, 12, {{5, 5, kLight}, {0, 0, kDark}}}}},
      {"backdrop: transparent border pixels are no seeds",
       [] { return backdrop_removed(painted(solid(10, 10, kClearedLight), 1, 1, 8, 8, kLight)); },
       {{10, 10, {{1, 1, kLight}, {8, 8, kLight}}}}},
      // Islands on a cleared backdrop: 9 x 7 = 63 pixels go, 8 x 8 = 64 stay.
      {"backdrop: specks under 64 pixels go",
       [] { return backdrop_removed(painted(painted(solid(30, 30, kLight), 2, 2, 9, 7, kDark), 15, 15, 8, 8, kDark)); },
       {{30, 30, {{2, 2, rgba(20, 30, 40, 0)}, {10, 8, rgba(20, 30, 40, 0)}, {15, 15, kDark}, {22, 22, kDark}}}}},
      // Diagonal contact does not join two groups: two 6 x 6 squares touching at a corner.
      {"backdrop: groups grow through 4-neighbours only",
       [&] { return backdrop_removed(painted(painted(clear, 2, 2, 6, 6, kDark), 8, 8, 6, 6, kDark)); },
       {{20, 20, {{7, 7, rgba(20, 30, 40, 0)}, {8, 8, rgba(20, 30, 40, 0)}}}}},
  };
  // SCOPED_TRACE adds the case's name to every failure raised inside this loop body.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result result = c.run();
    EXPECT_EQ(result.ok, c.ok);
    // The number of pictures is checked before result.pictures is indexed by expectation.
    ASSERT_EQ(result.pictures.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Picture& p = result.pictures[i];
      const Expected& e = c.expected[i];
      EXPECT_EQ(p.width, e.width);
      EXPECT_EQ(p.height, e.height);
      // The pixel vector must match the reported size before probes index into it.
      ASSERT_EQ(p.pixels.size(), std::size_t{p.width} * p.height);
      for (const Probe& probe : e.probes) {
        // A probe outside the picture fails here instead of reading past the pixels.
        ASSERT_LT(probe.x, p.width);
        ASSERT_LT(probe.y, p.height);
        EXPECT_EQ(p.pixels[probe.y * p.width + probe.x], probe.pixel) << "at " << probe.x << ", " << probe.y;
      }
    }
  }
}

}  // namespace
