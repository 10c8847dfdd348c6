// Runs a program for a test and collects what it wrote, each stream apart.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct Run {
  int exit_code = -1;  // 128 + signal when a signal ended it
  std::string out;
  std::string err;
};

Run spawn(const std::vector<std::string>& argv, const std::string& cwd = "");

// True once the process has ended (a zombie waiting for its parent counts as ended);
// false when it still runs two seconds later.
bool process_gone(int pid);

}  // namespace testing_support
