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

std::size_t utf8_sequence(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length;
  char32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool valid_utf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::vector<std::string> utf8_args(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

}  // namespace os
