// A GameCube or Triforce disc image: its game id, the bytes at any offset, the main
// executable and the files of the disc's file-system table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace disc {

class Image {
 public:
  Image() = default;
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Opens the image at the UTF-8 path and checks its header. On failure `error`
  // (when not null) gets the path, ": " and the reason.
  bool open(const std::string& path, std::string* error);

  // Fills `length` bytes from `offset`; bytes outside the image read as zero. True
  // only when the whole range lies inside the image and was read.
  bool read(std::uint64_t offset, void* buffer, std::size_t length) const;
  // Big-endian; bytes past the end count as zero.
  std::uint32_t read_u32(std::uint64_t offset) const;

  // The disc's main.dol, exactly as long as its furthest section end.
  bool read_dol(std::vector<std::uint8_t>* bytes) const;
  // Looks up a file by its "/"-separated path (no leading "/"), case-sensitively.
  bool find_file(const std::string& path, std::uint64_t* offset, std::uint64_t* size) const;
  bool read_file(const std::string& path, std::vector<std::uint8_t>* bytes) const;

  // From now on reads of the first bytes of the image show `id` instead.
  void set_game_id(const std::string& id);
  // Starts reading the whole image into memory in the background.
  void preload();

  const std::string& game_id() const { return game_id_; }
  std::uint64_t size() const { return size_; }
  bool is_open() const { return file_ != nullptr; }

 private:
  void close();

  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::string game_id_;
  bool game_id_set_ = false;
  std::string path_;
  mutable std::mutex mutex_;
  std::unique_ptr<std::uint8_t[]> cache_;
  std::atomic<std::uint64_t> cached_{0};
  std::atomic<bool> stop_{false};
  std::thread preload_thread_;
};

// 40 lower-case hex digits of the SHA-1 of the image's main.dol; empty when it
// cannot be read.
std::string dol_sha1(const Image& image);

}  // namespace disc
