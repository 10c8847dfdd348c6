// Decoded pictures and the operations that cut the game's pictures out of its
// textures: joining tiles, alpha from a mask, crop, trim and backdrop removal.
#pragma once

#include <cstdint>
#include <vector>

namespace launcher {

// Row-major 32-bit pixels, top row first. A word holds R in bits 0-7, G in 8-15,
// B in 16-23 and A in 24-31, so in memory the bytes are R, G, B, A (unpremultiplied),
// as the PNG writer takes them. A picture 0 wide or 0 high is empty and has no pixels.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
constexpr std::uint32_t red_of(std::uint32_t p) { return p & 0xFF; }
constexpr std::uint32_t green_of(std::uint32_t p) { return (p >> 8) & 0xFF; }
constexpr std::uint32_t blue_of(std::uint32_t p) { return (p >> 16) & 0xFF; }
constexpr std::uint32_t alpha_of(std::uint32_t p) { return p >> 24; }

// Width of the pictures that join_tiles assembles, and the most rows it stacks.
constexpr std::uint32_t kJoinedWidth = 640;
constexpr std::uint32_t kJoinedMaxHeight = 512;

// A wide picture that a texture file stores as a row of tiles: runs of two or more
// tiles of one height whose widths add up to exactly 640 become rows, and rows whose
// runs follow each other directly are stacked, up to 512 high. Other tiles are dropped.
std::vector<Picture> join_tiles(const std::vector<Picture>& tiles);

// Scales the picture's alpha by the luminance of the mask's pixel at the same place.
// False, with nothing changed, when the sizes differ.
bool alpha_from_mask(Picture& picture, const Picture& mask);

// The box from (x, y), w wide and h high, cut at the source's right and bottom edges;
// empty when (x, y) lies outside the source.
Picture crop(const Picture& source, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

// The smallest box that holds every visible pixel; empty when none is visible.
Picture trim(const Picture& source);

// Makes a light, nearly grey background that touches the border transparent, then
// every group of fewer than 64 visible pixels left anywhere in the picture.
void remove_backdrop(Picture& picture);

}  // namespace launcher
