#include "images_file.h"

#include <fstream>
#include <iterator>

namespace ppc {
namespace {

void skip_blanks(const std::string& s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

void append_utf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A TOML string starting at s[i] (a quote character); false when it is not one.
bool read_string(const std::string& s, std::size_t& i, std::string* out) {
  if (i >= s.size()) return false;
  const char quote = s[i++];
  if (quote == '\'') {
    const std::size_t end = s.find('\'', i);
    if (end == std::string::npos) return false;
    *out = s.substr(i, end - i);
    i = end + 1;
    return true;
  }
  if (quote != '"') return false;
  out->clear();
  while (i < s.size()) {
    const char c = s[i++];
    if (c == '"') return true;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (i >= s.size()) return false;
    const char e = s[i++];
    switch (e) {
      case 'b': *out += '\b'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'f': *out += '\f'; break;
      case 'r': *out += '\r'; break;
      case 'e': *out += '\x1B'; break;
      case '"': *out += '"'; break;
      case '\\': *out += '\\'; break;
      case 'u':
      case 'U': {
        const std::size_t digits = e == 'u' ? 4 : 8;
        if (i + digits > s.size()) return false;
        unsigned long cp = 0;
        for (std::size_t k = 0; k < digits; ++k) {
          const char h = s[i + k];
          const int v = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (v < 0) return false;
          cp = cp * 16 + static_cast<unsigned long>(v);
        }
        i += digits;
        append_utf8(*out, cp);
        break;
      }
      default: return false;
    }
  }
  return false;
}

}  // namespace

std::string remembered_image_in(const std::string& text, const std::string& game_id) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t i = 0;
    skip_blanks(line, i);
    if (i >= line.size() || line[i] == '#' || line[i] == '[') continue;
    std::string key;
    if (line[i] == '"' || line[i] == '\'') {
      if (!read_string(line, i, &key)) continue;
    } else {
      const std::size_t k = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=') ++i;
      key = line.substr(k, i - k);
    }
    skip_blanks(line, i);
    if (i >= line.size() || line[i] != '=' || key != game_id) continue;
    ++i;
    skip_blanks(line, i);
    std::string value;
    if (read_string(line, i, &value)) return value;
  }
  return "";
}

std::string remembered_image(const std::string& path, const std::string& game_id) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return remembered_image_in(text, game_id);
}

}  // namespace ppc
