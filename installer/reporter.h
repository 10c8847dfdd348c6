// The builder's progress sink.
#pragma once

#include <functional>
#include <string>

namespace installer {

// Both members must be set: callers invoke them without checking. `progress` may
// be called from compile worker threads, one call at a time.
struct Reporter {
  std::function<void(const std::string&)> message;  // one UTF-8 status line
  std::function<void(double)> progress;             // 0 to 1 of the compile step
};

}  // namespace installer
