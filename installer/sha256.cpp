#include "installer/sha256.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "installer/sha256_impl.h"
#include "os/utf8.h"

namespace installer {

namespace {

constexpr std::size_t kPiece = 1048576;

std::atomic<Sha256Blocks>& chosen() {
  static std::atomic<Sha256Blocks> blocks{
      sha256_accelerated_available() ? sha256_blocks_accelerated : sha256_blocks_portable};
  return blocks;
}

// Closes the descriptor however the reading ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Sha256Blocks sha256_blocks() { return chosen().load(std::memory_order_relaxed); }

Sha256Blocks sha256_set_blocks(Sha256Blocks blocks) {
  return chosen().exchange(blocks, std::memory_order_relaxed);
}

void Sha256::block(const std::uint8_t* block) { sha256_blocks()(state_, block, 1); }

void Sha256::update(const void* data, std::uint64_t size) {
  const Sha256Blocks blocks = sha256_blocks();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  length_ += size;
  if (buffered_ > 0) {
    const std::uint64_t take = size < 64 - buffered_ ? size : 64 - buffered_;
    std::memcpy(buffer_ + buffered_, bytes, take);
    buffered_ += take;
    bytes += take;
    size -= take;
    if (buffered_ < 64) return;
    blocks(state_, buffer_, 1);
    buffered_ = 0;
  }
  // Whole blocks straight from the caller's memory, without copying.
  const std::uint64_t whole = size / 64;
  if (whole > 0) blocks(state_, bytes, whole);
  std::memcpy(buffer_, bytes + whole * 64, size % 64);
  buffered_ = size % 64;
}

std::string Sha256::hex() {
  std::uint8_t tail[128] = {};
  std::memcpy(tail, buffer_, buffered_);
  tail[buffered_] = 0x80;
  const std::uint64_t tail_blocks = buffered_ <= 55 ? 1 : 2;
  std::uint64_t bits = length_ * 8;
  for (std::uint64_t i = tail_blocks * 64; i-- > tail_blocks * 64 - 8;) {
    tail[i] = static_cast<std::uint8_t>(bits);
    bits >>= 8;
  }
  sha256_blocks()(state_, tail, tail_blocks);
  buffered_ = 0;

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(64, '0');
  for (int i = 0; i < 8; ++i)
    for (int nibble = 0; nibble < 8; ++nibble)
      text[i * 8 + nibble] = kDigits[(state_[i] >> (28 - 4 * nibble)) & 15];
  return text;
}

std::string sha256_file(const std::string& path) {
  // Non-blocking open: opening a FIFO for reading would otherwise wait for a writer.
  // Only regular files are digested; a folder, FIFO or device gives "".
  Descriptor file{::open(os::utf8_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return "";
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return "";
  ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kPiece]);
  Sha256 digest;
  for (;;) {
    const ssize_t got = ::read(file.fd, piece.get(), kPiece);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A digest of part of the file must never pass for the digest of the file.
      return "";
    }
    digest.update(piece.get(), static_cast<std::uint64_t>(got));
  }
  return digest.hex();
}

}  // namespace installer
