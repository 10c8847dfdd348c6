// Counts how often a file is replaced whole by a rename onto it (how every atomic save
// ends), from the folder's change notifications.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace testing_support {

class FileWrites {
 public:
  FileWrites(const std::string& folder, const std::string& name)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(name) {
    inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
  }
  ~FileWrites() { ::close(fd_); }
  FileWrites(const FileWrites&) = delete;
  FileWrites& operator=(const FileWrites&) = delete;

  // The replacements since the last call.
  int take() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return count;
      for (char* at = buffer; at < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len && name_ == event->name) ++count;
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace testing_support
