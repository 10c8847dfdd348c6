#include "os/utf8.h"

// On Linux the file and argument interfaces take bytes, and the system's text is
// UTF-8 by convention: every conversion is a copy, and bytes that are not valid
// UTF-8 pass through unchanged.

namespace os {

std::string utf8(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path utf8_path(const std::string& text) { return std::filesystem::path(text); }

std::FILE* fopen_utf8(const std::string& path, const char* mode) {
  // "e": close-on-exec, so that no child of ours inherits the handle.
  std::string m = mode;
  m += 'e';
  return std::fopen(path.c_str(), m.c_str());
}

std::vector<std::string> utf8_args(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

}  // namespace os
