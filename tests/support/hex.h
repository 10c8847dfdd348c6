// Upper-case hexadecimal text of a value, at least `digits` digits long, for the messages
// of the tests ("%0*llX").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace testing_support {

inline std::string hex(uint64_t value, int digits = 8) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace testing_support
