// Finding a C++ compiler that also links: the user's choice, the package's toolchain
// (downloaded once, checked and unpacked), or the first recent enough candidate.
#pragma once

#include <string>

#include "installer/package.h"
#include "installer/reporter.h"

namespace installer {

// On success stores the compiler (a program name or UTF-8 path) in `compiler`.
bool find_compiler(const Package& package, const std::string& cxx, const Reporter& reporter,
                   std::string* compiler, std::string* error);

// The text itself when it holds at most `limit` bytes, else "..." and its last `limit` bytes.
std::string tail(const std::string& text, std::size_t limit);

}  // namespace installer
