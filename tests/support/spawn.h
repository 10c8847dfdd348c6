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

}  // namespace testing_support
