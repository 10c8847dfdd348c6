// Texture files (the TPL container) on a disc image: parsing, checks and decoding into
// pictures, with the optional zlib layer taken off first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/image.h"
#include "launcher/art/picture.h"

namespace launcher {

// Most images, and largest width and height, that a texture file may declare.
constexpr std::uint32_t kMaxTplImages = 4096;
constexpr std::uint32_t kMaxTplSide = 4096;
// Most pixels (counted in whole blocks) that one file may decode to, all its images
// together: one image of the largest size. Image headers may share texel data, so a
// small file could otherwise ask for thousands of the largest pictures.
constexpr std::uint64_t kMaxTplPixels = std::uint64_t{kMaxTplSide} * kMaxTplSide;

// Decodes every image of a plain texture file, in table order. On failure `pictures`
// keeps what it held, `error` (when not null) gets one of "not a TPL file", "bad image
// table", "bad image header", "unsupported image", "image data cut short", "palette
// missing" or "bad palette", and the result is false.
bool decode_tpl(const std::vector<std::uint8_t>& file, std::vector<Picture>* pictures, std::string* error);

// Reads a texture file from the disc, inflating it when wrapped. True when it gave at
// least one picture; a missing, broken or empty file is simply false.
bool read_tpl(const disc::Image& image, const std::string& path, std::vector<Picture>* pictures);

// read_tpl, then join_tiles: the first joined picture.
bool read_joined_picture(const disc::Image& image, const std::string& path, Picture* picture);

}  // namespace launcher
