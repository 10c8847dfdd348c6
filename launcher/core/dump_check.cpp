#include "launcher/core/dump_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "disc/sha1.h"

namespace launcher {
namespace {

// Progress and the cancel flag go piece by piece.
constexpr std::size_t kPiece = std::size_t{16} << 20;
// Each piece is read and used a part at a time through one buffer of this size, so memory
// stays bounded for images of any size, and the bytes are still in the processor's cache
// when they are digested (a buffer as large as a piece is digested measurably slower).
constexpr std::size_t kPart = std::size_t{1} << 20;
// The first bytes of a dump (the disc header's id and such) differ between good copies.
constexpr std::uint64_t kDigestStart = 64;

enum class ReadEnd { Done, Stopped, Failed, Cancelled };

// Reads ranges of one image file piece by piece, looking at the cancel flag before
// every piece.
class PieceReader {
 public:
  PieceReader(int fd, const std::atomic<bool>* cancel) : fd_(fd), cancel_(cancel) {}

  // Hands [offset, offset + length) to `use` part by part (it returns false to stop) and
  // the end offset of each piece to `after_piece`.
  template <typename Use, typename AfterPiece>
  ReadEnd read(std::uint64_t offset, std::uint64_t length, Use&& use, AfterPiece&& after_piece) {
    if (!buffer_) buffer_.reset(new std::uint8_t[kPart]);
    for (std::uint64_t done = 0; done < length;) {
      if (cancel_ && cancel_->load(std::memory_order_relaxed)) return ReadEnd::Cancelled;
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - done));
      for (std::size_t at = 0; at < piece; at += kPart) {
        const std::size_t size = std::min(kPart, piece - at);
        if (!read_fully(offset + done + at, size)) return ReadEnd::Failed;
        if (!use(buffer_.get(), size)) return ReadEnd::Stopped;
      }
      done += piece;
      after_piece(offset + done);
    }
    return ReadEnd::Done;
  }

  template <typename Use>
  ReadEnd read(std::uint64_t offset, std::uint64_t length, Use&& use) {
    return read(offset, length, std::forward<Use>(use), [](std::uint64_t) {});
  }

 private:
  bool read_fully(std::uint64_t offset, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
      const ssize_t n = ::pread(fd_, buffer_.get() + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
  const std::atomic<bool>* cancel_;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// The error of a read that did not end: the reason, or "cancelled".
bool read_failed(ReadEnd end, const std::string& failed, std::string* error) {
  return fail(error, end == ReadEnd::Cancelled ? std::string("cancelled") : failed);
}

const KnownDump* find_dump(const KnownDumps& dumps, const std::string& id) {
  if (id.size() != 6) return nullptr;
  for (const KnownDump& dump : dumps)
    if (dump.id == id) return &dump;
  return nullptr;
}

}  // namespace

const KnownDumps& known_dumps() {
  static const KnownDumps kKnownDumps;
  return kKnownDumps;
}

std::string verdict_word(int state) {
  if (state == kDumpGood) return "good";
  if (state == kDumpKnownBad) return "bad";
  return "unknown";
}

int verdict_state(const std::string& word) {
  if (word == "good") return kDumpGood;
  if (word == "bad") return kDumpKnownBad;
  return kDumpUnknown;
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + 524288) >> 20) + " MB"; }

bool file_stamp(const std::string& path, std::uint64_t* size, std::uint64_t* modified) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  *modified = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
              static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
  return true;
}

bool verify_image(const std::string& path, const std::string& id, const std::function<void(double)>& progress,
                  const std::atomic<bool>* cancel, DumpReport* out, std::string* error, const KnownDumps& dumps) {
  const KnownDump* dump = find_dump(dumps, id);
  if (!dump) return fail(error, "there is no known dump of " + id + " to check against");

  std::error_code ec;
  const std::uint64_t n = std::filesystem::file_size(path, ec);
  if (ec) return fail(error, path + ": " + ec.message());
  // Opened without waiting: a named pipe put in the image's place must not hang the check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(error, path + ": cannot open");
  FileCloser closer(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  DumpReport report;
  report.state = kDumpUnknown;
  report.dump = dump->title;
  const std::uint64_t g = dump->size;
  if (n < g) {
    report.note = "It is " + megabytes(n) + ", smaller than the good dump (" + megabytes(g) + "): it may be cut short.";
    *out = std::move(report);
    return true;
  }

  PieceReader reader(fd, cancel);
  if (n > g) {
    bool padding = (n - g) % 8 == 0 && dump->padding.has_value();
    if (padding) {
      const std::uint8_t* pattern = dump->padding->data();
      // Parts are whole multiples of 8 bytes, so the words line up with the end of the dump.
      const ReadEnd end = reader.read(g, n - g, [&](const std::uint8_t* part, std::size_t size) {
        for (std::size_t at = 0; at < size; at += 8)
          if (std::memcmp(part + at, pattern, 8) != 0) return padding = false;
        return true;
      });
      if (end == ReadEnd::Failed || end == ReadEnd::Cancelled) return read_failed(end, path + ": cannot read it", error);
    }
    if (!padding) {
      report.note = "It is " + megabytes(n) + ", larger than the good dump (" + megabytes(g) +
                    "), and the rest is not padding.";
      *out = std::move(report);
      return true;
    }
    report.note = "It has " + megabytes(n - g) + " of padding at the end (Still Valid)";
  }

  if (dump->damaged) {
    const DamagedRegion& region = *dump->damaged;
    disc::Sha1Stream area;
    const ReadEnd end = reader.read(region.offset, region.length, [&](const std::uint8_t* part, std::size_t size) {
      area.update(part, size);
      return true;
    });
    if (end != ReadEnd::Done) return read_failed(end, path + ": cannot read it", error);
    if (disc::to_hex(area.finish()) == region.sha1) {
      report.state = kDumpKnownBad;
      report.note = region.note;
      *out = std::move(report);
      return true;
    }
  }

  disc::Sha1Stream whole;
  const std::uint64_t start = std::min(kDigestStart, g);
  const ReadEnd end = reader.read(
      start, g - start,
      [&](const std::uint8_t* part, std::size_t size) {
        whole.update(part, size);
        return true;
      },
      [&](std::uint64_t reached) {
        if (progress) progress(static_cast<double>(reached) / static_cast<double>(g));
      });
  if (end != ReadEnd::Done) return read_failed(end, path + ": cannot read", error);
  if (disc::to_hex(whole.finish()) == dump->sha1) {
    report.state = kDumpGood;
  } else {
    report.note = "This image differs from a known good dump. Expect issues in game";
  }
  *out = std::move(report);
  return true;
}

bool WholePercent::changed(double fraction) {
  const int percent = static_cast<int>(100 * fraction);
  if (percent == last_) return false;
  last_ = percent;
  return true;
}

}  // namespace launcher
