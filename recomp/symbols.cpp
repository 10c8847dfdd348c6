/*
 * Reads and writes the symbol text format. parse cuts the text into lines, skips blank lines and
 * lines starting with "//", and hands each remaining line to parse_line, which fills one Symbol
 * from the name, the optional section, the address and the attribute tokens after the line's "//".
 * serialize writes the symbols back in that form, quoting names the unquoted reading would cut
 * short and writing addresses in hexadecimal. The helpers test characters themselves, so results
 * never depend on the process locale. load reads the file as raw bytes and puts the path in front
 * of any error.
 */
#include "recomp/symbols.h"

#include <cstdio>
#include <string_view>

#include "recomp/file_io.h"

namespace recomp {
namespace {

// isspace in the "C" locale, without depending on the process's locale.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns a copy; a text made only of whitespace gives an empty string, because begin meets end.
std::string trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Gives -1 for a non-digit and for a digit not below radix: 'a' is 10, so it fails in radix 10.
int digit_value(char c, unsigned radix) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && unsigned(v) < radix ? v : -1;
}

// Decimal (leading zeros allowed, never octal) or 0x-hexadecimal, whole text, at most
// 0xFFFFFFFF. Texts shorter than 3 characters are decimal, so "0x" is no number.
bool parse_number(std::string_view text, uint32_t* out) {
  unsigned radix = 10;
  // "0x1F" gives radix 16 and the digits "1F", so 31; "0x" alone stays radix 10 and fails at 'x'.
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    int d = digit_value(c, radix);
    if (d < 0) return false;
    value = value * radix + unsigned(d);
    // Checked after each digit, so the 64-bit value never wraps; "0x100000000" fails at its last
    // digit.
    if (value > 0xFFFFFFFFull) return false;
  }
  *out = uint32_t(value);
  return true;
}

// Parses one symbol line; on failure returns the message without the line prefix.
bool parse_line(std::string_view line, Symbol* symbol, std::string* message) {
  std::size_t pos = 0;
  while (pos < line.size() && is_space(line[pos])) ++pos;

  std::size_t equals;
  // A quoted name is taken verbatim up to the next quote, untrimmed, so it may hold spaces, '='
  // and ';'; the '=' is looked for only after the closing quote.
  if (pos < line.size() && line[pos] == '"') {
    std::size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) {
      *message = "unterminated quoted name";
      return false;
    }
    symbol->name = std::string(line.substr(pos + 1, close - pos - 1));
    equals = line.find('=', close + 1);
  } else {
    equals = line.find('=', pos);
    if (equals != std::string_view::npos) symbol->name = trim(line.substr(pos, equals - pos));
  }
  if (equals == std::string_view::npos) {
    *message = "expected '='";
    return false;
  }

  // The location is the text between the '=' and the first ';' after it, trimmed.
  std::size_t semicolon = line.find(';', equals + 1);
  if (semicolon == std::string_view::npos) {
    *message = "expected ';'";
    return false;
  }
  std::string location = trim(line.substr(equals + 1, semicolon - equals - 1));
  std::string_view address_text = location;
  // The last colon splits, so ".text:0x80003100" gives section ".text" and address 0x80003100;
  // with no colon the section stays empty and the whole location must be a number.
  std::size_t colon = location.rfind(':');
  if (colon != std::string::npos) {
    symbol->section = location.substr(0, colon);
    address_text = std::string_view(location).substr(colon + 1);
  }
  if (!parse_number(address_text, &symbol->address)) {
    *message = "bad address '" + location + "'";
    return false;
  }

  // Attributes are read only after a "//" that follows the ';'; any other text after the ';' is
  // ignored.
  std::size_t comment = line.find("//", semicolon);
  if (comment == std::string_view::npos) return true;
  std::string_view rest = line.substr(comment + 2);
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && is_space(rest[at])) ++at;
    std::size_t end = at;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    if (end == at) break;
    std::string_view token = rest.substr(at, end - at);
    at = end;

    // "size:0x2C" gives key "size" and value "0x2C"; a token with no colon becomes a key with an
    // empty value. A repeated key overwrites the earlier value, and an unknown type value leaves
    // the type unchanged.
    std::size_t split = token.find(':');
    std::string key(token.substr(0, split));
    std::string value = split == std::string_view::npos ? "" : std::string(token.substr(split + 1));
    if (key == "type") {
      if (value == "function") symbol->type = Symbol::kFunction;
      else if (value == "object") symbol->type = Symbol::kObject;
      else if (value == "label") symbol->type = Symbol::kLabel;
    } else if (key == "size") {
      uint32_t size;
      // One malformed size rejects the whole line, and with it the rest of the parse.
      if (!parse_number(value, &size)) {
        *message = "bad size '" + value + "'";
        return false;
      }
      symbol->size = size;
    } else if (key == "scope") {
      symbol->scope = value;
    } else {
      symbol->attributes[key] = value;
    }
  }
  return true;
}

// A name is quoted when it is empty, would read back as a comment, holds whitespace the reader
// would trim, or holds a quote, ';' or '=', which the reader treats as delimiters.
bool needs_quotes(const std::string& name) {
  if (name.empty()) return true;
  // A name that begins with "//" would read back as a comment line.
  if (name.compare(0, 2, "//") == 0) return true;
  for (char c : name)
    if (is_space(c) || c == '"' || c == ';' || c == '=') return true;
  return false;
}

std::string hex(const char* format, uint32_t value) {
  // 16 bytes hold the longest result here, "0x" and eight digits plus the terminator.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

bool SymbolFile::load(const std::string& path, std::string* error) {
  // Read as bytes: names keep every character they hold (a lone carriage return
  // included), and a carriage return before a line feed is trimmed as whitespace.
  std::vector<uint8_t> bytes;
  if (!read_file(path, &bytes, error)) return false;
  std::string reason;
  // The bytes are copied unchanged, NUL bytes included.
  if (!parse(std::string(bytes.begin(), bytes.end()), &reason)) {
    if (error) *error = path + ": " + reason;
    return false;
  }
  return true;
}

bool SymbolFile::parse(const std::string& text, std::string* error) {
  std::string_view all = text;
  std::size_t start = 0;
  // number counts every line, skipped ones too, so messages name the line as it appears in the
  // file.
  for (uint32_t number = 1; start < all.size(); ++number) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    // Moves past the line feed; a final line without one sets start beyond the text and ends the
    // loop, so a trailing line feed adds no empty line.
    start = end + 1;

    std::string trimmed = trim(line);
    if (trimmed.empty() || trimmed.compare(0, 2, "//") == 0) continue;
    // A file saved with carriage returns alone as line ends is one long line here.
    if (trimmed.find('\r') != std::string::npos)
      warnings.push_back("line " + std::to_string(number) +
                         ": a carriage return inside the line; lines must end in line feeds, so what follows "
                         "it is not read as symbols of its own");
    Symbol symbol;
    std::string message;
    // The untrimmed line goes to parse_line, which handles whitespace itself; symbols from earlier
    // lines stay appended when a later line fails.
    if (!parse_line(line, &symbol, &message)) {
      if (error) *error = "line " + std::to_string(number) + ": " + message;
      return false;
    }
    symbols.push_back(std::move(symbol));
  }
  return true;
}

// Writes one line per symbol, e.g. "main = .text:0x80003100; // type:function size:0x2C".
// Attributes come out in key order, not file order.
std::string SymbolFile::serialize() const {
  std::string out;
  for (const Symbol& symbol : symbols) {
    if (needs_quotes(symbol.name)) out += '"' + symbol.name + '"';
    else out += symbol.name;
    out += " = ";
    if (!symbol.section.empty()) out += symbol.section + ":";
    out += hex("0x%08X", symbol.address) + ";";

    std::string trailer;
    // A type outside the three known values writes no type token.
    if (symbol.type == Symbol::kFunction) trailer += " type:function";
    else if (symbol.type == Symbol::kObject) trailer += " type:object";
    else if (symbol.type == Symbol::kLabel) trailer += " type:label";
    // Tests whether the optional holds a value, so a present size of zero is still written, as
    // "size:0x0".
    if (symbol.size) trailer += " size:" + hex("0x%X", *symbol.size);
    if (!symbol.scope.empty()) trailer += " scope:" + symbol.scope;
    for (const auto& [key, value] : symbol.attributes) {
      trailer += " " + key;
      if (!value.empty()) trailer += ":" + value;
    }
    // Without any trailer the line ends at the ';'.
    if (!trailer.empty()) out += " //" + trailer;
    out += '\n';
  }
  return out;
}

}  // namespace recomp
