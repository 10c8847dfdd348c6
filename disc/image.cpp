#include "disc/image.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace disc {
namespace {

constexpr std::uint64_t kIdOffset = 0x000;
constexpr std::size_t kIdLength = 6;
constexpr std::uint64_t kMagicOffset = 0x01C;
constexpr std::uint8_t kMagic[4] = {0xC2, 0x33, 0x9F, 0x3D};
constexpr std::uint64_t kDolOffsetField = 0x420;
constexpr std::uint64_t kTableOffsetField = 0x424;
constexpr std::uint64_t kTableSizeField = 0x428;
constexpr std::size_t kHeaderBytes = 32;

constexpr std::uint64_t kDolHeaderSize = 0x100;
constexpr int kDolSections = 18;
constexpr std::uint64_t kDolSizeOffsets = 0x90;
constexpr std::uint64_t kMaxDolSize = 0x2000000;  // 32 MiB, far beyond any real main.dol

// Real file-system tables are kilobytes; a crafted header must not make us
// allocate the whole image (or gigabytes) for one.
constexpr std::uint64_t kMaxTableSize = 16u << 20;
constexpr std::uint64_t kEntrySize = 12;
constexpr std::uint8_t kDirectoryType = 1;

constexpr std::uint64_t kPreloadChunk = 0x400000;

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Opens a regular file for reading. A FIFO or a device would block an ordinary
// open (or a read) for ever, so the file is opened without waiting and checked
// before it is read.
std::FILE* open_regular(const std::string& path, const char** reason) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *reason = "cannot open";
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *reason = "not a regular file";
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    *reason = "cannot open";
  }
  return file;
}

// The preload must not slow down the user's other work: lowest CPU priority and
// idle I/O class for this thread only.
void enter_background_mode() {
  pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);
  constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
  ::syscall(SYS_ioprio_set, kWhoProcess, tid, kClassIdle << kClassShift);
}

// True when the zero-terminated name at `pos` of the table (cut at its end) is
// exactly `want`. Compares at most want.size() + 1 bytes, so a long walk over a
// table full of unterminated names stays linear.
bool name_equals(const std::vector<std::uint8_t>& table, std::uint64_t pos, std::string_view want) {
  std::uint64_t z = table.size();
  if (pos >= z) return want.empty();  // a name outside the table is empty
  if (want.size() > z - pos) return false;
  if (std::memcmp(table.data() + pos, want.data(), want.size()) != 0) return false;
  std::uint64_t after = pos + want.size();
  return after == z || table[after] == 0;
}

}  // namespace

Image::~Image() { close(); }

void Image::close() {
  stop_.store(true);
  if (preload_thread_.joinable()) preload_thread_.join();
  if (file_) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
  game_id_.clear();
  game_id_set_ = false;
  cache_.reset();
  cached_.store(0);
  stop_.store(false);
}

bool Image::open(const std::string& path, std::string* error) {
  close();
  auto fail = [&](const char* reason) {
    if (error) *error = path + ": " + reason;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    return false;
  };
  const char* reason = nullptr;
  file_ = open_regular(path, &reason);
  if (!file_) return fail(reason);
  if (::fseeko(file_, 0, SEEK_END) != 0) return fail("cannot seek");
  off_t end = ::ftello(file_);
  if (end < 0) return fail("cannot seek");
  size_ = static_cast<std::uint64_t>(end);
  path_ = path;
  std::uint8_t header[kHeaderBytes];
  if (!read(0, header, sizeof header)) return fail("too small for a disc header");
  if (std::memcmp(header + kMagicOffset, kMagic, sizeof kMagic) != 0) {
    return fail("not a GameCube/Triforce disc image");
  }
  game_id_.assign(reinterpret_cast<const char*>(header + kIdOffset), kIdLength);
  game_id_set_ = false;
  return true;
}

bool Image::read(std::uint64_t offset, void* buffer, std::size_t length) const {
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!file_ || offset >= size_) {
    if (length > 0) std::memset(out, 0, length);
    return false;
  }
  const std::uint64_t available = size_ - offset;
  const std::size_t n = length <= available ? length : static_cast<std::size_t>(available);
  if (n < length) std::memset(out + n, 0, length - n);
  bool ok = true;
  if (n == 0) {
    // nothing to read (an empty file of the disc); `out` may be null
  } else if (offset + n <= cached_.load(std::memory_order_acquire)) {
    std::memcpy(out, cache_.get() + offset, n);
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    std::clearerr(file_);
    if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(out, 1, n, file_) != n) {
      std::memset(out, 0, n);
      ok = false;
    }
  }
  if (game_id_set_) {
    for (std::uint64_t p = offset; p < offset + n && p < game_id_.size(); ++p) out[p - offset] = game_id_[p];
  }
  return ok && length <= available;
}

std::uint32_t Image::read_u32(std::uint64_t offset) const {
  std::uint8_t bytes[4];
  read(offset, bytes, sizeof bytes);
  return be32(bytes);
}

bool Image::read_dol(std::vector<std::uint8_t>* bytes) const {
  const std::uint64_t dol = read_u32(kDolOffsetField);
  if (dol == 0 || dol >= size_) return false;
  std::uint64_t end = kDolHeaderSize;
  for (int i = 0; i < kDolSections; ++i) {
    const std::uint64_t o = read_u32(dol + 4u * i);
    const std::uint64_t s = read_u32(dol + kDolSizeOffsets + 4u * i);
    if (s == 0) continue;
    if (o < kDolHeaderSize || o + s > kMaxDolSize || dol + o + s > size_) return false;
    end = std::max(end, o + s);
  }
  bytes->assign(static_cast<std::size_t>(end), 0);
  return read(dol, bytes->data(), bytes->size());
}

bool Image::find_file(const std::string& path, std::uint64_t* offset, std::uint64_t* size) const {
  const std::uint64_t t = read_u32(kTableOffsetField);
  const std::uint64_t z = read_u32(kTableSizeField);
  if (t == 0 || z < kEntrySize || t + z > size_ || z > kMaxTableSize) return false;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(z), 0);
  if (!read(t, table.data(), table.size())) return false;
  const std::uint64_t n = be32(table.data() + 8);
  if (n == 0 || kEntrySize * n > z || path.empty()) return false;
  const std::uint64_t names = kEntrySize * n;

  std::uint64_t i = 1, end = n;
  std::string_view remaining = path;
  for (;;) {
    const std::size_t slash = remaining.find('/');
    const std::string_view component = remaining.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : remaining.substr(slash + 1);

    const std::uint8_t* entry = nullptr;
    while (i < end) {
      const std::uint8_t* e = table.data() + kEntrySize * i;
      const std::uint64_t name_offset = (std::uint64_t{e[1]} << 16) | (std::uint64_t{e[2]} << 8) | e[3];
      if (name_equals(table, names + name_offset, component)) {
        entry = e;
        break;
      }
      if (e[0] == kDirectoryType) {
        i = std::max<std::uint64_t>(i + 1, std::min<std::uint64_t>(be32(e + 8), end));
      } else {
        ++i;
      }
    }
    if (!entry) return false;

    const bool directory = entry[0] == kDirectoryType;
    if (rest.empty() == directory) return false;  // a folder named as a file, or a path through a file
    if (directory) {
      end = std::min<std::uint64_t>(be32(entry + 8), end);
      i = i + 1;
      remaining = rest;
      continue;
    }
    *offset = be32(entry + 4);
    *size = be32(entry + 8);
    return *offset + *size <= size_;
  }
}

bool Image::read_file(const std::string& path, std::vector<std::uint8_t>* bytes) const {
  std::uint64_t offset = 0, size = 0;
  if (!find_file(path, &offset, &size)) return false;
  bytes->assign(static_cast<std::size_t>(size), 0);
  return read(offset, bytes->data(), bytes->size());
}

void Image::set_game_id(const std::string& id) {
  game_id_ = id;
  game_id_set_ = true;
}

void Image::preload() {
  if (!file_ || cache_) return;
  // An image too large for memory is simply not preloaded: reads keep going to the file.
  cache_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size_)]);
  if (!cache_) return;
  preload_thread_ = std::thread([this] {
    enter_background_mode();
    const char* reason = nullptr;
    std::FILE* file = open_regular(path_, &reason);
    if (!file) return;
    std::uint64_t position = 0;
    while (!stop_.load() && position < size_) {
      const std::uint64_t chunk = std::min(kPreloadChunk, size_ - position);
      if (std::fread(cache_.get() + position, 1, chunk, file) != chunk) break;
      position += chunk;
      cached_.store(position, std::memory_order_release);
    }
    std::fclose(file);
  });
}

}  // namespace disc
