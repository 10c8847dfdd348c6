// Locks between processes on the first byte of a lock file, the kind that a running
// game holds on .lock-<id> in its user folder and that the launcher tests.
#pragma once

#include <filesystem>
#include <string>

namespace os {

class FileLock {
 public:
  enum class Result { Taken, Held, Failed };

  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens (creating) the file and tries once, without waiting, to take the write lock
  // on its first byte. Held: another process (or another open of the file) has it.
  // Failed: the file cannot be opened or locked; `reason` says why.
  Result try_lock(const std::filesystem::path& file, std::string* reason = nullptr);

  // Opens (creating) the file and waits until the write lock on its first byte is
  // taken: Taken, or Failed with `reason` when the file cannot be opened or locked.
  // Each open of the file is its own owner, so threads of one process wait for each
  // other as processes do.
  Result lock(const std::filesystem::path& file, std::string* reason = nullptr);

  // Lets go of the lock and the file.
  void release();

  // Keeps the file open and the lock taken until the process ends.
  void keep_for_life();

 private:
  bool open(const std::filesystem::path& file, std::string* reason);

  int fd_ = -1;
};

// True when the file exists and another open of it (another process, usually) holds
// the lock that FileLock takes. Creates nothing and takes no lock.
bool lock_held(const std::filesystem::path& file);

}  // namespace os
