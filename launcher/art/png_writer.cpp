#include "launcher/art/png_writer.h"

#include <QFile>

#include <libdeflate.h>

#include <bit>
#include <cstring>
#include <memory>

namespace launcher {
namespace {

// The pixel words go out as they lie in memory, which is R, G, B, A only here.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkFrame = 12;  // length, type and CRC around a chunk's data
constexpr std::size_t kHeaderData = 13;
constexpr std::uint8_t kUpFilter = 2;
// The fastest level: on the decoded block-compressed textures it keeps files about as
// small as a slow general writer makes them, in a fraction of the time.
constexpr int kLevel = 1;
// A chunk's length has 31 bits; the compressed pixels go into one chunk.
constexpr std::size_t kMaxChunkData = 0x7FFFFFFF;

void put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// Frames the `length` bytes of data that lie 8 bytes after `at` as a chunk of `type`;
// returns where the next chunk begins.
std::uint8_t* frame_chunk(std::uint8_t* at, const char* type, std::size_t length) {
  put32(at, static_cast<std::uint32_t>(length));
  std::memcpy(at + 4, type, 4);
  put32(at + 8 + length, libdeflate_crc32(0, at + 4, length + 4));
  return at + kChunkFrame + length;
}

// Rows as PNG stores them: a filter byte, then each byte less the one above it. One fixed
// filter instead of trying all five on every row; Up costs a subtraction a byte, and on
// decoded block-compressed pictures its files came out at most a seventh larger than with
// Sub or none on noisy pictures, and a quarter smaller on smooth ones.
std::unique_ptr<std::uint8_t[]> up_filtered(const Picture& picture, std::size_t row_bytes) {
  auto rows = std::make_unique_for_overwrite<std::uint8_t[]>(row_bytes * picture.height);
  const std::size_t stride = row_bytes - 1;
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(picture.pixels.data());
  for (std::size_t y = 0; y < picture.height; ++y) {
    std::uint8_t* out = rows.get() + y * row_bytes;
    const std::uint8_t* row = pixels + y * stride;
    *out++ = kUpFilter;
    if (y == 0) {
      std::memcpy(out, row, stride);  // the row above the first counts as zeros
      continue;
    }
    for (std::size_t i = 0; i < stride; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - stride]);
  }
  return rows;
}

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

bool write_png(const Picture& picture, const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, why);
    return false;
  };
  if (picture.width == 0 || picture.height == 0) return fail(QStringLiteral("the picture is empty"));
  const std::size_t row_bytes = std::size_t{picture.width} * 4 + 1;
  const std::size_t filtered_size = row_bytes * picture.height;

  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(kLevel));
  if (!compressor) return fail(QStringLiteral("out of memory"));
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered_size);
  if (bound > kMaxChunkData) return fail(QStringLiteral("the picture is too large"));

  // The whole file in one buffer, so that it goes out in one write.
  const std::size_t prefix = sizeof kSignature + kChunkFrame + kHeaderData + 8;
  const std::size_t capacity = prefix + bound + 4 + kChunkFrame;
  auto file_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  std::uint8_t* at = file_bytes.get();
  std::memcpy(at, kSignature, sizeof kSignature);
  at += sizeof kSignature;

  std::uint8_t* header = at + 8;
  put32(header, picture.width);
  put32(header + 4, picture.height);
  header[8] = 8;   // bits per channel
  header[9] = 6;   // colour type: RGB with alpha
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filtering, one filter byte a row
  header[12] = 0;  // not interlaced
  at = frame_chunk(at, "IHDR", kHeaderData);

  {
    const std::unique_ptr<std::uint8_t[]> rows = up_filtered(picture, row_bytes);
    const std::size_t compressed =
        libdeflate_zlib_compress(compressor.get(), rows.get(), filtered_size, at + 8, bound);
    if (compressed == 0) return fail(QStringLiteral("the pixels did not compress"));
    at = frame_chunk(at, "IDAT", compressed);
  }
  at = frame_chunk(at, "IEND", 0);

  // A new file only: it is then certainly ours to remove when the write fails.
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) return fail(file.errorString());
  // A short write is followed by another, which tells why the first stopped.
  const char* next = reinterpret_cast<const char*>(file_bytes.get());
  for (auto left = static_cast<qint64>(at - file_bytes.get()); left > 0;) {
    const qint64 written = file.write(next, left);
    if (written <= 0) {
      const QString why = file.errorString();
      file.remove();
      return fail(why);
    }
    next += written;
    left -= written;
  }
  return true;
}

}  // namespace launcher
