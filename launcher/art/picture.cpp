/*
 * Works on Pictures whose pixels are stored row after row, width × height of them, with alpha in
 * the top byte. It joins rows of tiles into wide pictures, turns a mask into alpha, crops, trims
 * to the visible part and removes a light backdrop. remove_backdrop runs two breadth-first fills
 * built from the Taken bitset, the Point queue and make_transparent. game_art's cut_logo applies
 * the mask, crop, backdrop removal and trim in that order.
 */
#include "launcher/art/picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace launcher {
namespace {

// A width × height picture whose pixels are all zero.
Picture blank(std::uint32_t width, std::uint32_t height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(std::size_t{width} * height, 0);
  return p;
}

// Copies a w × h box of `from` (whose rows are `from_width` long) to `to` at (x, y).
void copy_box(const std::uint32_t* from, std::uint32_t from_width, std::uint32_t w, std::uint32_t h,
              Picture& to, std::uint32_t x, std::uint32_t y) {
  // No bounds checks: callers keep the box inside both pictures.
  for (std::uint32_t r = 0; r < h; ++r)
    std::memcpy(&to.pixels[std::size_t{y + r} * to.width + x], from + std::size_t{r} * from_width,
                std::size_t{w} * sizeof(std::uint32_t));
}

// One pixel taken per bit, for the fills of remove_backdrop.
class Taken {
 public:
  // One bit per pixel, rounded up to whole words: 100 pixels take two words.
  explicit Taken(std::size_t count) : bits_((count + 63) / 64, 0) {}
  // Returns whether the pixel was already taken and marks it taken either way, so each pixel
  // enters a queue at most once.
  bool test_and_set(std::size_t i) {
    const std::uint64_t mask = std::uint64_t{1} << (i % 64);
    std::uint64_t& word = bits_[i / 64];
    const bool was = (word & mask) != 0;
    word |= mask;
    return was;
  }

 private:
  std::vector<std::uint64_t> bits_;
};

struct Point {
  std::uint32_t x, y;
};

constexpr std::uint32_t kAlphaMask = 0xFF000000u;

bool visible(std::uint32_t p) { return (p & kAlphaMask) != 0; }

// Light and nearly grey: the backdrop the game's title picture is drawn on.
bool backdrop_coloured(std::uint32_t p) {
  if (!visible(p)) return false;
  const std::uint32_t r = red_of(p), g = green_of(p), b = blue_of(p);
  const std::uint32_t lo = std::min({r, g, b}), hi = std::max({r, g, b});
  // Every channel is at least 150 and the channels are at most 60 apart: (200, 180, 170) counts as
  // backdrop, (255, 100, 100) does not.
  return lo >= 150 && hi - lo <= 60;
}

// Breadth-first over 4-neighbours that `belongs` accepts, from the points already in
// `queue` (which must be taken). The queue keeps every point it reached, in order.
template <class Belongs>
void fill(const Picture& p, Taken& taken, std::vector<Point>& queue, Belongs belongs) {
  auto visit = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = std::size_t{y} * p.width + x;
    if (belongs(p.pixels[i]) && !taken.test_and_set(i)) queue.push_back({x, y});
  };
  // The queue is walked by index and never popped, so after the loop it lists the whole filled
  // region for make_transparent.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Point q = queue[head];
    if (q.x > 0) visit(q.x - 1, q.y);
    if (q.x + 1 < p.width) visit(q.x + 1, q.y);
    if (q.y > 0) visit(q.x, q.y - 1);
    if (q.y + 1 < p.height) visit(q.x, q.y + 1);
  }
}

void make_transparent(Picture& p, const std::vector<Point>& points) {
  // Only alpha is cleared; the colour bits stay.
  for (const Point q : points) p.pixels[std::size_t{q.y} * p.width + q.x] &= ~kAlphaMask;
}

// Visible groups with fewer pixels than this are cleared once the backdrop is gone.
constexpr std::size_t kSmallestKeptSpeck = 64;

}  // namespace

std::vector<Picture> join_tiles(const std::vector<Picture>& tiles) {
  struct Run {
    std::size_t first, end;
    std::uint32_t height;
  };
  std::vector<Run> runs;
  // A run is at least two consecutive tiles of one nonzero height whose widths add up to exactly
  // kJoinedWidth. Tiles are added while the sum is below kJoinedWidth, so going past it or a
  // change of height ends the attempt. The scan then moves on by one tile, and tiles outside every
  // run are left out of the result.
  for (std::size_t i = 0; i < tiles.size();) {
    const std::uint32_t h = tiles[i].height;
    std::uint64_t sum = 0;
    std::size_t j = i;
    while (j < tiles.size() && tiles[j].height == h && sum < kJoinedWidth) sum += tiles[j++].width;
    if (sum == kJoinedWidth && j - i >= 2 && h > 0) {
      runs.push_back({i, j, h});
      i = j;
    } else {
      ++i;
    }
  }

  std::vector<Picture> joined;
  for (std::size_t k = 0; k < runs.size();) {
    // The rows stacked into this picture: each run must begin where the last ended.
    std::size_t last = k + 1;
    std::uint32_t height = runs[k].height;
    // Runs are stacked only when each starts where the previous one ended in the tile list and the
    // total height stays within kJoinedMaxHeight. The first run of a picture is always taken,
    // whatever its height.
    while (last < runs.size() && runs[last].first == runs[last - 1].end &&
           height + runs[last].height <= kJoinedMaxHeight)
      height += runs[last++].height;

    Picture out = blank(kJoinedWidth, height);
    std::uint32_t y = 0;
    for (; k < last; ++k) {
      std::uint32_t x = 0;
      for (std::size_t t = runs[k].first; t < runs[k].end; ++t) {
        // Tiles go left to right within a row, and rows go top to bottom.
        copy_box(tiles[t].pixels.data(), tiles[t].width, tiles[t].width, runs[k].height, out, x, y);
        x += tiles[t].width;
      }
      y += runs[k].height;
    }
    joined.push_back(std::move(out));
  }
  return joined;
}

bool alpha_from_mask(Picture& picture, const Picture& mask) {
  // The sizes must match; otherwise the picture is left as it is.
  if (picture.width != mask.width || picture.height != mask.height) return false;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t m = mask.pixels[i];
    // Luminance uses the 299/587/114 weights and scales the existing alpha: a mask pixel of grey
    // 128 gives luminance 128, so an alpha of 255 becomes 128.
    const std::uint32_t luminance = (299 * red_of(m) + 587 * green_of(m) + 114 * blue_of(m)) / 1000;
    const std::uint32_t alpha = alpha_of(picture.pixels[i]) * luminance / 255;
    picture.pixels[i] = (picture.pixels[i] & ~kAlphaMask) | (alpha << 24);
  }
  return true;
}

Picture crop(const Picture& source, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  // An origin outside the source gives an empty Picture. Otherwise the box is clamped, so x = 90
  // with w = 20 on a 100-wide source keeps 10 columns.
  if (x >= source.width || y >= source.height) return {};
  w = std::min(w, source.width - x);
  h = std::min(h, source.height - y);
  if (w == 0 || h == 0) return {};
  Picture out = blank(w, h);
  copy_box(&source.pixels[std::size_t{y} * source.width + x], source.width, w, h, out, 0, 0);
  return out;
}

Picture trim(const Picture& source) {
  std::uint32_t left = source.width, right = 0, top = source.height, bottom = 0;
  bool found = false;
  for (std::uint32_t y = 0; y < source.height; ++y) {
    const std::uint32_t* row = &source.pixels[std::size_t{y} * source.width];
    for (std::uint32_t x = 0; x < source.width; ++x) {
      if (!visible(row[x])) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = y;
      found = true;
    }
  }
  // A picture with no visible pixel gives an empty Picture.
  if (!found) return {};
  return crop(source, left, top, right - left + 1, bottom - top + 1);
}

void remove_backdrop(Picture& picture) {
  const std::uint32_t w = picture.width, h = picture.height;
  if (w == 0 || h == 0) return;

  {
    // First pass: clears the backdrop-coloured region that connects to the edges. Light areas
    // enclosed by other pixels stay.
    Taken taken(picture.pixels.size());
    std::vector<Point> queue;
    auto seed = [&](std::uint32_t x, std::uint32_t y) {
      const std::size_t i = std::size_t{y} * w + x;
      if (backdrop_coloured(picture.pixels[i]) && !taken.test_and_set(i)) queue.push_back({x, y});
    };
    // Every border pixel is a possible seed; corners come up twice, but Taken lets each in only
    // once.
    for (std::uint32_t x = 0; x < w; ++x) {
      seed(x, 0);
      seed(x, h - 1);
    }
    for (std::uint32_t y = 0; y < h; ++y) {
      seed(0, y);
      seed(w - 1, y);
    }
    fill(picture, taken, queue, backdrop_coloured);
    make_transparent(picture, queue);
  }

  // Second pass, with a fresh bitset: each 4-connected group of visible pixels is filled once, and
  // groups smaller than kSmallestKeptSpeck are cleared.
  Taken taken(picture.pixels.size());
  std::vector<Point> group;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t{y} * w + x;
      // test_and_set marks the seed before the fill, as fill requires.
      if (!visible(picture.pixels[i]) || taken.test_and_set(i)) continue;
      group.clear();
      group.push_back({x, y});
      fill(picture, taken, group, visible);
      if (group.size() < kSmallestKeptSpeck) make_transparent(picture, group);
    }
  }
}

}  // namespace launcher
