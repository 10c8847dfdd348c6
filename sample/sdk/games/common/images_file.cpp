/*
 * Reads the image path stored under one game id from the text of a TOML file, by walking the
 * document's top level with a small hand-written parser. remembered_image reads the whole file
 * through open_regular_file and passes the text to remembered_image_in, which runs TopLevel::find
 * over it. TopLevel keeps one cursor, i_, a line count for messages and the last failure reason in
 * why_. Its private readers each consume one construct, advancing i_, and return false with why_
 * set. find turns that reason into "line N: ...". The values under other keys are parsed in full
 * only so they can be skipped correctly.
 */
#include "images_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "regular_file.h"

namespace ppc {
namespace {

// The whole text is checked once up front, so the readers below can copy bytes of 0x80 and above
// into strings without decoding them.
bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t length;
    unsigned long cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    // The code point checks still matter after the lead-byte checks: F4 90 80 80 decodes to
    // 0x110000, and ED A0 80 decodes to the surrogate 0xD800.
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// cp must be at most 0x10FFFF and not a surrogate, which escape checks first. Example: 0xE9
// becomes 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0x29).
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

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters that TOML allows only escaped inside a string: the control characters
// other than tab.
bool is_control(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

// The top level of a TOML document (TOML 1.0, the language of the builder's library):
// every kind of key and value is followed, so that a string that merely looks like a
// line of the table is never taken for one, and reading stops at the first table header,
// after which no key belongs to the top level any more.
class TopLevel {
 public:
  explicit TopLevel(const std::string& text) : s_(text) {}

  // Each pass reads one line: blanks, then an optional comment or a key, "=", a value, and the
  // line end. Whatever image was found so far is kept when a table header or the end is reached.
  bool find(const std::string& wanted, std::string* image, std::string* reason) {
    image->clear();
    if (!valid_utf8(s_)) return fail_with(reason, "the file is not UTF-8 text");
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) i_ = 3;
    bool whole = false, dotted = false;  // "id = ..." seen; "id.x = ..." seen
    for (;;) {
      skip_blanks();
      // A line starting with '[' is a table header or an array-of-tables header, and the top level
      // ends there.
      if (at_end() || peek() == '[') return true;
      if (peek() == '#') skip_comment();
      if (at_end()) return true;
      if (newline()) continue;
      std::vector<std::string> key;
      if (!dotted_key(&key)) return fail_with(reason, why_);
      skip_blanks();
      if (!take('=')) return fail_with(reason, "a key is not followed by \"=\"");
      skip_blanks();
      // Only the first part of a dotted key is compared, so "id.x = 1" counts as the game's key.
      const bool ours = key.front() == wanted;
      // "id = a" cannot be followed by a second "id = b" or by "id.x = 1". A dotted "id.x" cannot
      // be followed by "id = a". Several dotted keys such as "id.x" and "id.y" may stand together.
      if (ours && (whole || (dotted && key.size() == 1))) return fail_with(reason, "the game's key is given twice");
      std::string text;
      bool is_string = false;
      if (!value(ours && key.size() == 1 ? &text : nullptr, &is_string)) return fail_with(reason, why_);
      // For example, "id = 5" or "id = [..]" leaves *image empty.
      if (ours && key.size() == 1 && is_string) *image = text;  // any other kind of value remembers nothing
      // The ternary yields the flag itself, so exactly one of whole and dotted is set.
      if (ours) (key.size() == 1 ? whole : dotted) = true;
      skip_blanks();
      if (!at_end() && peek() == '#') skip_comment();
      if (!at_end() && !newline()) return fail_with(reason, "something follows a value on its line");
    }
  }

 private:
  // A reference: the text must outlive this reader, as the caller's string does for the temporary
  // in remembered_image_in.
  const std::string& s_;
  std::size_t i_ = 0;
  // Counted only by newline(), starting at 1, so that messages name the line where reading
  // stopped.
  int line_ = 1;
  std::string why_;

  bool at_end() const { return i_ >= s_.size(); }
  // Gives '\0' past the end, so callers can look two or three characters ahead without bounds
  // checks; code that must tell the end apart calls at_end.
  char peek(std::size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
  bool take(char c) {
    if (at_end() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool fail(const char* why) {
    why_ = why;
    return false;
  }
  bool fail_with(std::string* reason, const std::string& why) {
    *reason = "line " + std::to_string(line_) + ": " + why;
    return false;
  }

  void skip_blanks() {
    while (!at_end() && (peek() == ' ' || peek() == '\t')) ++i_;
  }
  void skip_comment() {
    while (!at_end() && peek() != '\n' && peek() != '\r') ++i_;
  }
  // A line feed, or a carriage return and a line feed; a carriage return alone ends no line.
  bool newline() {
    // A lone carriage return returns false, and find then fails on the key it expected there.
    if (peek() == '\n') {
      ++i_;
    } else if (peek() == '\r' && peek(1) == '\n') {
      i_ += 2;
    } else {
      return false;
    }
    ++line_;
    return true;
  }
  // Blanks, comments and line ends, as they may stand between the elements of an array.
  void skip_space_and_lines() {
    for (;;) {
      skip_blanks();
      if (peek() == '#') skip_comment();
      if (!newline()) return;
    }
  }

  // Quoted parts go through the string readers, so "\"a.b\" = 1" gives one part. A part of zero
  // bare characters fails.
  bool dotted_key(std::vector<std::string>* parts) {
    for (;;) {
      std::string part;
      if (peek() == '"') {
        ++i_;
        if (!basic_string(&part)) return false;
      } else if (peek() == '\'') {
        ++i_;
        if (!literal_string(&part)) return false;
      } else {
        const std::size_t start = i_;
        while (!at_end() && is_bare_key_char(peek())) ++i_;
        if (i_ == start) return fail("a line holds no key where one must be");
        part = s_.substr(start, i_ - start);
      }
      parts->push_back(std::move(part));
      skip_blanks();
      // Blanks may stand around the dot: "a . b = 1" gives the parts a and b.
      if (!take('.')) return true;
      skip_blanks();
    }
  }

  // A value of any kind; a string's text goes to *out when out is not null.
  bool value(std::string* out, bool* is_string) {
    // With no out, string text still has to be collected somewhere while it is checked.
    std::string ignored;
    std::string* text = out ? out : &ignored;
    *is_string = false;
    if (peek() == '"' || peek() == '\'') {
      *is_string = true;
      const char quote = peek();
      // Two quotes not followed by a third are an empty string: basic_string meets the closing
      // quote at once.
      if (peek(1) == quote && peek(2) == quote) {
        i_ += 3;
        return multi_line_string(quote, text);
      }
      ++i_;
      return quote == '"' ? basic_string(text) : literal_string(text);
    }
    if (take('[')) return array();
    if (take('{')) return inline_table();
    return scalar();
  }

  // Called with i_ just past the backslash. It consumes the escape letter and any hex digits.
  bool escape(std::string* out) {
    const char e = peek();
    ++i_;
    switch (e) {
      case 'b': *out += '\b'; return true;
      case 't': *out += '\t'; return true;
      case 'n': *out += '\n'; return true;
      case 'f': *out += '\f'; return true;
      case 'r': *out += '\r'; return true;
      case '"': *out += '"'; return true;
      case '\\': *out += '\\'; return true;
      case 'u':
      case 'U': {
        const std::size_t digits = e == 'u' ? 4 : 8;
        unsigned long cp = 0;
        for (std::size_t k = 0; k < digits; ++k, ++i_) {
          const char h = peek();
          const int v = is_digit(h) ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (v < 0) return fail("a \\u escape is cut short");
          cp = cp * 16 + static_cast<unsigned long>(v);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail("a \\u escape names no character");
        append_utf8(*out, cp);
        return true;
      }
      default:
        return fail("a string holds an unknown escape");
    }
  }

  bool basic_string(std::string* out) {
    for (;;) {
      // A single-line string that meets a line end before its closing quote fails.
      if (at_end() || peek() == '\n' || peek() == '\r') return fail("a string has no closing quote");
      const char c = s_[i_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (is_control(c)) {
        return fail("a string holds a control character");
      } else {
        *out += c;
      }
    }
  }

  // A literal string has no escapes: a backslash is kept as it is.
  bool literal_string(std::string* out) {
    for (;;) {
      if (at_end() || peek() == '\n' || peek() == '\r') return fail("a string has no closing quote");
      const char c = s_[i_++];
      if (c == '\'') return true;
      if (is_control(c)) return fail("a string holds a control character");
      *out += c;
    }
  }

  // """...""" or '''...''': a line end right after the opening quotes is not part of the
  // text, line ends inside it are line feeds, and up to two quotes may come right before
  // the closing three.
  bool multi_line_string(char quote, std::string* out) {
    // The result is ignored on purpose: a line end right after the opening quotes is simply
    // dropped, and text may also start on that line.
    newline();
    for (;;) {
      if (at_end()) return fail("a multi-line string has no closing quotes");
      if (peek() == quote) {
        std::size_t run = 0;
        while (peek(run) == quote) ++run;
        i_ += run;
        if (run < 3) {
          out->append(run, quote);
          continue;
        }
        // Six or more quotes in a row cannot end the string, since at most two quotes may stand
        // before the closing three.
        if (run > 5) return fail("a multi-line string ends in too many quotes");
        out->append(run - 3, quote);
        return true;
      }
      if (peek() == '\n' || peek() == '\r') {
        if (!newline()) return fail("a carriage return stands without its line feed");
        *out += '\n';
        continue;
      }
      const char c = s_[i_++];
      // Only """ strings have escapes; in ''' strings a backslash is plain text.
      if (c == '\\' && quote == '"') {
        // A backslash that ends a line joins it to the next non-blank text.
        std::size_t k = i_;
        while (k < s_.size() && (s_[k] == ' ' || s_[k] == '\t')) ++k;
        // A backslash followed by blanks but no line end falls through to escape, which rejects a
        // blank as an unknown escape.
        if (k < s_.size() && (s_[k] == '\n' || s_[k] == '\r')) {
          i_ = k;
          // Blank lines after a line-ending backslash are skipped too, up to the next non-blank
          // text.
          for (;;) {
            skip_blanks();
            if (peek() != '\n' && peek() != '\r') break;
            if (!newline()) return fail("a carriage return stands without its line feed");
          }
          continue;
        }
        if (!escape(out)) return false;
      } else if (is_control(c)) {
        return fail("a string holds a control character");
      } else {
        *out += c;
      }
    }
  }

  // Called after '['. A trailing comma is allowed: after "[1, 2," the next pass takes the ']'.
  // Nested arrays come back here through value.
  bool array() {
    for (;;) {
      skip_space_and_lines();
      if (take(']')) return true;
      bool is_string = false;
      if (!value(nullptr, &is_string)) return false;
      skip_space_and_lines();
      if (take(']')) return true;
      if (!take(',')) return fail("an array's values are not separated by commas");
    }
  }

  // Called after '{'. Only blanks may stand between elements, with no line ends. A trailing comma
  // fails, because dotted_key then finds no key before '}'.
  bool inline_table() {
    skip_blanks();
    if (take('}')) return true;
    for (;;) {
      std::vector<std::string> key;
      if (!dotted_key(&key)) return false;
      skip_blanks();
      if (!take('=')) return fail("a key is not followed by \"=\"");
      skip_blanks();
      bool is_string = false;
      if (!value(nullptr, &is_string)) return false;
      skip_blanks();
      if (take('}')) return true;
      if (!take(',')) return fail("an inline table's values are not separated by commas");
      skip_blanks();
    }
  }

  // Numbers, booleans, dates and times, whose own form this reader does not need to check.
  bool scalar() {
    // Takes any run of letters, digits, '_', '-', '+', '.' and ':', such as true, 1_000, +inf or a
    // date with its time.
    const std::size_t start = i_;
    auto token_char = [](char c) {
      return is_bare_key_char(c) || c == '+' || c == '.' || c == ':';
    };
    while (!at_end() && token_char(peek())) ++i_;
    if (i_ == start) return fail("a value has a form TOML does not know");
    // A date may be followed by a blank and its time.
    const std::size_t length = i_ - start;
    // A 10-character token shaped YYYY-MM-DD, followed by a blank and a digit, also takes the time
    // after the blank, as in "YYYY-MM-DD hh:mm:ss".
    if (length == 10 && s_[start + 4] == '-' && s_[start + 7] == '-' && peek() == ' ' && is_digit(peek(1))) {
      ++i_;
      while (!at_end() && token_char(peek())) ++i_;
    }
    return true;
  }
};

}  // namespace

bool remembered_image_in(const std::string& text, const std::string& game_id, std::string* image,
                         std::string* reason) {
  return TopLevel(text).find(game_id, image, reason);
}

// The image is cleared first, so a missing file returns true with an empty path.
bool remembered_image(const std::string& path, const std::string& game_id, std::string* image, std::string* error) {
  image->clear();
  std::string why;
  bool missing = false;
  const int fd = open_regular_file(path, &why, &missing);
  if (fd < 0) {
    if (missing) return true;
    *error = "The list of remembered disc images, " + path + ", " + why + ".";
    return false;
  }
  std::string text;
  char buffer[16384];
  // The file is read in 16 KiB pieces. An interrupted read is tried again, and a read of zero
  // bytes ends the file.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // errno is saved before close, which may change it.
      const int code = errno;
      ::close(fd);
      if (n < 0) {
        *error = "The list of remembered disc images, " + path + ", cannot be read (" + std::strerror(code) + ").";
        return false;
      }
      break;
    }
  }
  std::string reason;
  if (remembered_image_in(text, game_id, image, &reason)) return true;
  *error = "The list of remembered disc images, " + path + ", cannot be read (" + reason +
           "): build the game again to write it anew.";
  return false;
}

}  // namespace ppc
