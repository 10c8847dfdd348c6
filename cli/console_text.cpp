/*
 * Copies text for the terminal one UTF-8 sequence at a time, replacing each control byte and each
 * byte that starts no valid sequence with a \xNN escape.
 */
#include "cli/console_text.h"

#include <cstdio>

#include "os/utf8.h"

namespace cli {
namespace {

void escape(std::string& out, unsigned char byte) {
  char text[5];
  // Four characters and the terminator fill text exactly: byte 0x1B becomes \x1B.
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

}  // namespace

std::string console_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = os::utf8_sequence(text, at);
    const bool c0_or_del = byte < 0x20 || byte == 0x7F;
    // U+0080 to U+009F are encoded as 0xC2 followed by 0x80 to 0x9F, so this pair marks a C1
    // control, while 0xC2 0xA0 stays as it is.
    const bool c1 = byte == 0xC2 && length == 2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (length == 0 || (c0_or_del && byte != '\n' && byte != '\t') || c1) {
      // A C1 control is two bytes in UTF-8; both are written escaped.
      const std::size_t bytes = c1 ? 2 : 1;
      for (std::size_t k = 0; k < bytes; ++k) escape(out, static_cast<unsigned char>(text[at + k]));
      at += bytes;
      continue;
    }
    out.append(text, at, length);
    at += length;
  }
  return out;
}

}  // namespace cli
