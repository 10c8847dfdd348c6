// Texture files for the tests: the TPL container with its image and palette headers,
// texel data laid out in the GX formats' blocks, and the optional zlib layer.
#pragma once

#include <cstdint>
#include <vector>

#include "launcher/art/picture.h"

namespace art_testing {

using Bytes = std::vector<std::uint8_t>;

struct TplImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
  Bytes texels;                        // the encoded blocks
  bool with_palette = false;
  std::uint32_t palette_format = 0;
  std::vector<std::uint16_t> palette;  // entries as 16-bit values
};

TplImage texture(std::uint32_t width, std::uint32_t height, std::uint32_t format, Bytes texels);
TplImage palette_texture(std::uint32_t width, std::uint32_t height, std::uint32_t format, Bytes texels,
                         std::uint32_t palette_format, std::vector<std::uint16_t> palette);

// The file and where its parts lie, so that a test can damage one of them.
struct TplFile {
  Bytes bytes;
  std::uint32_t table = 0;
  std::vector<std::uint32_t> image_headers, palette_headers, texels;
};

// Header, image table, then per image its header, palette header, palette and texels.
TplFile make_tpl(const std::vector<TplImage>& images);

// The zlib layer: `stated` as the uncompressed size, then the stream of `plain`.
Bytes wrap(const Bytes& plain, std::uint32_t stated);
Bytes wrap(const Bytes& plain);

// Lossless texel data of a picture in RGBA8 blocks.
TplImage rgba8_image(const launcher::Picture& picture);

// A picture whose pixels all have one value.
launcher::Picture solid(std::uint32_t width, std::uint32_t height, std::uint32_t pixel);

void put_be16(Bytes& bytes, std::size_t offset, std::uint32_t value);
void put_be32(Bytes& bytes, std::size_t offset, std::uint32_t value);

}  // namespace art_testing
