// A program started for a measurement, its standard error readable line by line.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class Child {
 public:
  // Starts the program with the environment's extra entries ("NAME=value") added.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment);
  ~Child();  // kills the program if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of its standard error; false once it closed it.
  bool next_line(std::string* line);
  // Processor time used so far, user and system, in seconds.
  double cpu_seconds() const;
  // A "kB" line of its /proc status (VmRSS, VmHWM), in MiB; -1 when it is not there.
  double status_mib(const char* field) const;

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string buffer_;
};

// The platform to measure on: the caller's QT_QPA_PLATFORM, else xcb when a display is
// there (under xvfb-run), else offscreen; as an environment entry for Child.
std::string platform_entry();

}  // namespace bench
