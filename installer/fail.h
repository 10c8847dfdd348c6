// The builder's way of reporting an expected failure: the sentence goes to the caller's
// error string, when it passed one, and the function answers false.
#pragma once

#include <string>

namespace installer {

inline bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace installer
