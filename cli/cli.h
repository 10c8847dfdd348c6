// The varnok-cli front end.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Runs varnok-cli with the given UTF-8 arguments (argument 0, the program, is
// skipped) and returns the exit code: 0 success or help, 1 failure, 2 bad usage.
int run(const std::vector<std::string>& args);

// The usage text, without a final newline.
extern const char* const kUsage;

}  // namespace cli
