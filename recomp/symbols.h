// symbols.txt: one symbol a line, as
//   name = section:0xADDRESS; // type:function size:0x2C scope:global key:value ...
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace recomp {

struct Symbol {
  enum Type : uint32_t { kNone = 0, kFunction = 1, kObject = 2, kLabel = 3 };

  std::string name;     // as written, without the quotes of a quoted name
  std::string section;  // empty when the line gives none
  uint32_t address = 0;
  uint32_t type = kNone;
  std::optional<uint32_t> size;
  std::string scope;
  std::map<std::string, std::string> attributes;  // all other attributes

  bool operator==(const Symbol&) const = default;
};

struct SymbolFile {
  std::vector<Symbol> symbols;  // in file order
  // Lines that read but hardly as meant ("line N: ..."); they go into the recompiler's report.
  std::vector<std::string> warnings;

  // Reads the file and parses it; messages carry the path first.
  bool load(const std::string& path, std::string* error);
  // Appends the text's symbols; stops at the first bad line ("line N: ...").
  bool parse(const std::string& text, std::string* error);
  std::string serialize() const;
};

}  // namespace recomp
