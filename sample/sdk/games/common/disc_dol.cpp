/*
 * Reads the disc image's main executable. The big-endian word at 0x420 gives the executable's
 * offset; the 0x100-byte header there holds 18 section offsets from byte 0 and their sizes from
 * byte 0x90. The furthest section end fixes how many bytes are read from that offset into the
 * output, which is zero-filled first.
 */
#include "disc_dol.h"

#include <cstdio>
#include <memory>

#include "regular_file.h"

namespace ppc {
namespace {

constexpr long kDolOffsetField = 0x420;
constexpr u32 kDolHeaderSize = 0x100;
constexpr int kDolSections = 18;
constexpr u64 kMaxDolSize = 0x04000000;  // no executable is larger than RAM

u32 be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool read_at(std::FILE* f, u64 offset, u8* out, std::size_t size) {
  return ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, f) == size;
}

}  // namespace

bool read_disc_dol(const std::string& path, std::vector<u8>* dol, std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  std::string why;
  const int fd = open_regular_file(path, &why);
  if (fd < 0) return fail("The disc image " + path + " " + why + ".");
  // fdopen takes over the descriptor only on success; when it fails the descriptor is closed here,
  // otherwise FileCloser closes it.
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return fail("Cannot open the disc image " + path + ".");
  }
  u8 word[4];
  if (!read_at(file.get(), kDolOffsetField, word, 4)) return fail(path + " is too short to be a disc image.");
  const u64 at = be32(word);
  u8 header[kDolHeaderSize];
  // An offset of zero is refused, since the disc header itself sits there.
  if (at == 0 || !read_at(file.get(), at, header, kDolHeaderSize))
    return fail(path + " holds no executable where its header points.");
  u64 end = kDolHeaderSize;
  for (int i = 0; i < kDolSections; ++i) {
    const u64 offset = be32(header + 4 * i), size = be32(header + 0x90 + 4 * i);
    if (size == 0) continue;
    // Sizes of zero mark unused sections and are skipped; the sum is taken in 64 bits, so it
    // cannot wrap before the 0x04000000 limit.
    if (offset < kDolHeaderSize || offset + size > kMaxDolSize)
      return fail("The executable on " + path + " has a section outside its file.");
    if (offset + size > end) end = offset + size;
  }
  // E.g. a furthest section ending at 0x2A0000 reads 0x2A0000 bytes starting at the executable's
  // offset; a short read fails.
  dol->assign(static_cast<std::size_t>(end), 0);
  if (!read_at(file.get(), at, dol->data(), dol->size())) return fail("The executable on " + path + " is cut short.");
  return true;
}

}  // namespace ppc
