/*
 * Writes numbers and names as text for generated code: fixed-width and short hexadecimal,
 * guest-address literals, and names escaped for comments. Each appending form adds to the caller's
 * string, and each string-returning form wraps one of them.
 */
#include "recomp/emit_text.h"

namespace recomp {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void append_hex8(std::string& out, uint32_t value) {
  char digits[8];
  // Fills from the last digit back, so all eight places are always written: 0x1F gives "0000001F".
  for (int i = 7; i >= 0; --i) {
    digits[i] = kHexDigits[value & 15];
    value >>= 4;
  }
  out.append(digits, 8);
}

std::string hex8(uint32_t value) {
  std::string out;
  append_hex8(out, value);
  return out;
}

void append_hex(std::string& out, uint64_t value) {
  char digits[16];
  char* end = digits + sizeof digits;
  char* p = end;
  // The do-while writes at least one digit, so zero gives "0x0".
  do {
    *--p = kHexDigits[value & 15];
    value >>= 4;
  } while (value);
  out += "0x";
  out.append(p, end);
}

void append_literal(std::string& out, uint32_t value) {
  out += "0x";
  append_hex8(out, value);
  out += 'u';
}

std::string literal(uint32_t value) {
  std::string out;
  append_literal(out, value);
  return out;
}

std::string comment_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    // Bytes above 0x7F pass through unchanged; other control bytes and DEL become \xNN.
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace recomp
