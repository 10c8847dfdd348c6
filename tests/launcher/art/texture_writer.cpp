/*
 * Builds TPL texture files and their compressed wrapper byte by byte for the tests. make_tpl
 * writes a 12-byte file header and an 8-byte table entry per image. Each image then gets a
 * 32-byte-aligned image header, a palette header, palette entries and texels, with every
 * multi-byte field written big-endian through put_be16 and put_be32. TplFile records each part's
 * offset so a test can damage it. texture and palette_texture fill the TplImage values,
 * rgba8_image encodes a Picture into RGBA8 tiles, and wrap puts a stated size in front of a zlib
 * stream.
 */
#include "texture_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "launcher/art/gx_texture.h"

namespace art_testing {
namespace {

// Rounds up to the next multiple of 32: 20 becomes 32, and 64 stays 64.
std::size_t align32(std::size_t n) { return (n + 31) & ~std::size_t{31}; }

}  // namespace

// Writes only the low 16 bits of value, high byte first, and drops any higher bits.
void put_be16(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

void put_be32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  put_be16(bytes, offset, value >> 16);
  put_be16(bytes, offset + 2, value & 0xFFFF);
}

TplImage texture(std::uint32_t width, std::uint32_t height, std::uint32_t format, Bytes texels) {
  TplImage image;
  image.width = width;
  image.height = height;
  image.format = format;
  image.texels = std::move(texels);
  return image;
}

TplImage palette_texture(std::uint32_t width, std::uint32_t height, std::uint32_t format, Bytes texels,
                         std::uint32_t palette_format, std::vector<std::uint16_t> palette) {
  TplImage image = texture(width, height, format, std::move(texels));
  image.with_palette = true;
  image.palette_format = palette_format;
  image.palette = std::move(palette);
  return image;
}

TplFile make_tpl(const std::vector<TplImage>& images) {
  TplFile file;
  file.table = 12;
  // Zeroed table entries hold the image header offset, then the palette header offset; the palette
  // slot stays 0 for an image without a palette.
  file.bytes.assign(12 + 8 * images.size(), 0);
  put_be32(file.bytes, 0, 0x0020AF30);
  put_be32(file.bytes, 4, static_cast<std::uint32_t>(images.size()));
  put_be32(file.bytes, 8, file.table);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TplImage& image = images[i];
    // The standard header is 36 bytes; the reader looks at the first 12.
    const std::size_t header = align32(file.bytes.size());
    const std::size_t palette_header = header + 36;
    const std::size_t palette = align32(palette_header + 12);
    const std::size_t texels = align32(palette + 2 * image.palette.size());
    file.bytes.resize(texels + image.texels.size(), 0);

    put_be32(file.bytes, file.table + 8 * i, static_cast<std::uint32_t>(header));
    put_be16(file.bytes, header, image.height);
    put_be16(file.bytes, header + 2, image.width);
    put_be32(file.bytes, header + 4, image.format);
    put_be32(file.bytes, header + 8, static_cast<std::uint32_t>(texels));
    if (image.with_palette) {
      put_be32(file.bytes, file.table + 8 * i + 4, static_cast<std::uint32_t>(palette_header));
      // Palette header: entry count as 16 bits, format at byte 4, offset of the entries at byte 8.
      put_be16(file.bytes, palette_header, static_cast<std::uint32_t>(image.palette.size()));
      put_be32(file.bytes, palette_header + 4, image.palette_format);
      put_be32(file.bytes, palette_header + 8, static_cast<std::uint32_t>(palette));
      for (std::size_t e = 0; e < image.palette.size(); ++e) put_be16(file.bytes, palette + 2 * e, image.palette[e]);
    }
    std::copy(image.texels.begin(), image.texels.end(), file.bytes.begin() + static_cast<std::ptrdiff_t>(texels));
    file.image_headers.push_back(static_cast<std::uint32_t>(header));
    // Pushed even without a palette, so the three offset lists always hold one entry per image.
    file.palette_headers.push_back(static_cast<std::uint32_t>(palette_header));
    file.texels.push_back(static_cast<std::uint32_t>(texels));
  }
  return file;
}

// Compresses at level 9 behind an 8-byte prefix: bytes 0 to 3 hold stated little-endian, and bytes
// 4 to 7 stay zero. Passing a stated size that differs from plain's lets a test give a wrong
// length.
Bytes wrap(const Bytes& plain, std::uint32_t stated) {
  // compressBound gives the largest possible output; compress2 lowers length to the real size, and
  // the resize keeps just that.
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(8 + length, 0);
  if (compress2(out.data() + 8, &length, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(8 + length);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(stated >> (8 * i));
  return out;
}

Bytes wrap(const Bytes& plain) { return wrap(plain, static_cast<std::uint32_t>(plain.size())); }

TplImage rgba8_image(const launcher::Picture& picture) {
  TplImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.format = launcher::gx::kRGBA8;
  image.texels.assign(launcher::encoded_size(image.format, picture.width, picture.height), 0);
  std::size_t at = 0;
  // Walks 4x4 tiles row by row, 64 bytes each: 16 alpha-red pairs, then 16 green-blue pairs. For
  // pixel (5, 2) of an 8-wide picture, the tile starts at 64 and t is 9. Alpha and red land at 82
  // and 83, green and blue at 114 and 115.
  for (std::uint32_t by = 0; by < picture.height; by += 4) {
    for (std::uint32_t bx = 0; bx < picture.width; bx += 4, at += 64) {
      for (std::uint32_t t = 0; t < 16; ++t) {
        const std::uint32_t x = bx + t % 4, y = by + t / 4;
        // Tiles that hang past the right or bottom edge keep zero bytes for the missing pixels,
        // while at still advances a full 64 per tile.
        if (x >= picture.width || y >= picture.height) continue;
        const std::uint32_t p = picture.pixels[std::size_t{y} * picture.width + x];
        image.texels[at + 2 * t] = static_cast<std::uint8_t>(launcher::alpha_of(p));
        image.texels[at + 2 * t + 1] = static_cast<std::uint8_t>(launcher::red_of(p));
        image.texels[at + 32 + 2 * t] = static_cast<std::uint8_t>(launcher::green_of(p));
        image.texels[at + 32 + 2 * t + 1] = static_cast<std::uint8_t>(launcher::blue_of(p));
      }
    }
  }
  return image;
}

launcher::Picture solid(std::uint32_t width, std::uint32_t height, std::uint32_t pixel) {
  launcher::Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(std::size_t{width} * height, pixel);
  return p;
}

}  // namespace art_testing
