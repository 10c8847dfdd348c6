// Small text pieces shared by the function emitter and source generation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace recomp {

// Eight upper-case hexadecimal digits of value ("%08X").
void append_hex8(std::string& out, uint32_t value);
std::string hex8(uint32_t value);
// value in upper-case hexadecimal without leading zeros, after "0x" ("0x%llX").
void append_hex(std::string& out, uint64_t value);
// value as a guest address or word in generated code: "0x%08Xu".
void append_literal(std::string& out, uint32_t value);
std::string literal(uint32_t value);

// text made safe to stand inside a // comment: control characters and backslashes are
// written as escapes (\n, \r, \t, \xNN, \\), so a name can neither end the comment line nor
// splice the next line into it.
std::string comment_safe(std::string_view text);

}  // namespace recomp
