/*
 * Turns texture files into pictures. decode_tpl checks the big-endian header and image table, then
 * for each image checks its header, size limits and data range, builds a full-size palette for
 * palette formats, and decodes it into a Picture. The results collect in a local vector that
 * replaces `pictures` only once every image has succeeded. read_tpl fetches the file from the disc
 * image and inflates it when compressed_size reports a wrapper. read_joined_picture passes those
 * tiles through join_tiles and keeps the first joined picture.
 */
#include "launcher/art/tpl_file.h"

#include <utility>

#include "launcher/art/compression_layer.h"
#include "launcher/art/gx_texture.h"

namespace launcher {
namespace {

constexpr std::uint32_t kMagic = 0x0020AF30;
constexpr std::uint64_t kFileHeaderSize = 12;
constexpr std::uint64_t kTableEntrySize = 8;
constexpr std::uint64_t kImageHeaderSize = 12;
constexpr std::uint64_t kPaletteHeaderSize = 12;
constexpr std::uint32_t kLastPaletteFormat = gx::kPaletteRGB5A3;

// Big-endian reads from a file whose length the caller has checked. Offsets and sums
// are 64-bit, so that a large offset plus a length never wraps.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : b_(bytes) {}
  std::uint64_t size() const { return b_.size(); }
  // True when any byte of the range lies past the end; a zero-length range ending exactly at the
  // end is allowed.
  bool beyond(std::uint64_t offset, std::uint64_t length) const { return offset + length > b_.size(); }
  std::uint32_t u16(std::uint64_t at) const { return (std::uint32_t{b_[at]} << 8) | b_[at + 1]; }
  std::uint32_t u32(std::uint64_t at) const { return (u16(at) << 16) | u16(at + 2); }
  const std::uint8_t* at(std::uint64_t offset) const { return b_.data() + offset; }

 private:
  const std::vector<std::uint8_t>& b_;
};

bool fail(std::string* error, const char* message) {
  if (error) *error = message;
  return false;
}

// Rounds each side up to whole blocks of the format: with blocks 8 wide and 4 high, a 10 by 5
// image counts as 16 by 8, so 128 pixels.
std::uint64_t padded_pixels(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t bw = block_width(format), bh = block_height(format);
  return (width + bw - 1) / bw * bw * ((height + bh - 1) / bh * bh);
}

}  // namespace

bool decode_tpl(const std::vector<std::uint8_t>& file, std::vector<Picture>* pictures, std::string* error) {
  const Reader r(file);
  if (r.size() < kFileHeaderSize || r.u32(0) != kMagic) return fail(error, "not a TPL file");
  const std::uint32_t count = r.u32(4);
  const std::uint64_t table = r.u32(8);
  // The count is bounded before the reserve below, so a hostile count cannot make it allocate
  // much; 4096 entries of 8 bytes need at most 32 KiB of table.
  if (count > kMaxTplImages || r.beyond(table, kTableEntrySize * count)) return fail(error, "bad image table");

  std::vector<Picture> decoded;
  decoded.reserve(count);
  std::uint64_t total_pixels = 0;
  std::vector<std::uint16_t> palette;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each table entry is two offsets: the image header, then its palette header, 0 when the image
    // has none.
    const std::uint64_t header = r.u32(table + kTableEntrySize * i);
    const std::uint64_t palette_header = r.u32(table + kTableEntrySize * i + 4);
    if (r.beyond(header, kImageHeaderSize)) return fail(error, "bad image header");

    const std::uint32_t height = r.u16(header);
    const std::uint32_t width = r.u16(header + 2);
    const std::uint32_t format = r.u32(header + 4);
    const std::uint64_t data = r.u32(header + 8);
    // The sides are bounded before padded_pixels, so its product of two sides up to 4096 fits
    // easily in 64 bits.
    if (height == 0 || width == 0 || !is_supported_format(format) || width > kMaxTplSide || height > kMaxTplSide)
      return fail(error, "unsupported image");
    total_pixels += padded_pixels(format, width, height);
    // The sum runs over every image, so images that share one data range still each count in full.
    if (total_pixels > kMaxTplPixels) return fail(error, "unsupported image");
    if (r.beyond(data, encoded_size(format, width, height))) return fail(error, "image data cut short");

    // One palette vector serves every image; clearing it gives images of non-palette formats an
    // empty palette.
    palette.clear();
    std::uint32_t palette_format = 0;
    if (is_palette_format(format)) {
      if (palette_header == 0 || r.beyond(palette_header, kPaletteHeaderSize)) return fail(error, "palette missing");
      const std::uint32_t entries = r.u16(palette_header);
      palette_format = r.u32(palette_header + 4);
      const std::uint64_t palette_data = r.u32(palette_header + 8);
      if (palette_format > kLastPaletteFormat || r.beyond(palette_data, 2 * std::uint64_t{entries}))
        return fail(error, "bad palette");
      // Every index has an entry: those beyond the stored palette are 0.
      palette.assign(palette_size(format), 0);
      // Stored entries past the format's palette size are ignored.
      for (std::uint32_t e = 0; e < entries && e < palette.size(); ++e)
        palette[e] = static_cast<std::uint16_t>(r.u16(palette_data + 2 * std::uint64_t{e}));
    }

    Picture picture;
    picture.width = width;
    picture.height = height;
    decode_padded(format, r.at(data), palette, palette_format, picture);
    decoded.push_back(std::move(picture));
  }
  *pictures = std::move(decoded);
  return true;
}

bool read_tpl(const disc::Image& image, const std::string& path, std::vector<Picture>* pictures) {
  std::vector<std::uint8_t> file;
  if (!image.read_file(path, &file)) return false;
  // A nonzero size means the file is wrapped; the plain bytes then replace the file before
  // decoding.
  if (const std::uint32_t size = compressed_size(file)) {
    std::vector<std::uint8_t> plain;
    if (!inflate_layer(file, size, &plain)) return false;
    file = std::move(plain);
  }
  // A valid file that declares no images decodes to true but counts as a failure here.
  return decode_tpl(file, pictures, nullptr) && !pictures->empty();
}

bool read_joined_picture(const disc::Image& image, const std::string& path, Picture* picture) {
  std::vector<Picture> tiles;
  if (!read_tpl(image, path, &tiles)) return false;
  std::vector<Picture> joined = join_tiles(tiles);
  // No run of tiles formed a row, so `picture` is left as it was.
  if (joined.empty()) return false;
  *picture = std::move(joined.front());
  return true;
}

}  // namespace launcher
