// Reading the system's TOML files leniently: a value the way the file may write it, or
// nothing when the key is missing or holds something else. Shared by the package manifest
// and the recompiler's configuration.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// The node under key in table; null when table is null or has no such key.
const toml::node* toml_key(const toml::table* table, const char* key);
// The table or the array under key; null when it is missing or of another type.
const toml::table* toml_table(const toml::table& parent, const char* key);
const toml::array* toml_array(const toml::table& parent, const char* key);

std::optional<std::string> toml_string(const toml::node* node);
// The strings of an array, other elements left out; empty for anything but an array.
std::vector<std::string> toml_strings(const toml::node* node);
// A number within 0 to 0xFFFFFFFF written as an integer, an integral floating-point value
// or a boolean (1 or 0).
std::optional<uint32_t> toml_u32(const toml::node* node);
// A boolean, or an integer read as true when it is not 0.
std::optional<bool> toml_flag(const toml::node* node);

}  // namespace os
