/*
 * Lenient readers over toml++ values. toml_key, toml_table and toml_array lead from a table to a
 * node, giving null for a missing key or a wrong type. The value readers accept that null and
 * answer with nullopt or an empty list, so callers can chain a lookup into a typed read without
 * checks of their own.
 */
#include "os/toml_read.h"

#include <cmath>

namespace os {

const toml::node* toml_key(const toml::table* table, const char* key) { return table ? table->get(key) : nullptr; }

const toml::table* toml_table(const toml::table& parent, const char* key) {
  const toml::node* node = parent.get(key);
  return node ? node->as_table() : nullptr;
}

const toml::array* toml_array(const toml::table& parent, const char* key) {
  const toml::node* node = parent.get(key);
  return node ? node->as_array() : nullptr;
}

std::optional<std::string> toml_string(const toml::node* node) {
  if (node && node->is_string()) return node->as_string()->get();
  return std::nullopt;
}

std::vector<std::string> toml_strings(const toml::node* node) {
  std::vector<std::string> list;
  if (!node || !node->is_array()) return list;
  for (const toml::node& element : *node->as_array())
    if (element.is_string()) list.push_back(element.as_string()->get());
  return list;
}

std::optional<uint32_t> toml_u32(const toml::node* node) {
  if (!node) return std::nullopt;
  if (const auto* integer = node->as_integer()) {
    const int64_t v = integer->get();
    // The range is checked on the 64-bit value before narrowing: -1 or 4294967296 give nullopt
    // instead of wrapping.
    if (v < 0 || v > int64_t{0xFFFFFFFF}) return std::nullopt;
    return static_cast<uint32_t>(v);
  }
  if (const auto* floating = node->as_floating_point()) {
    const double v = floating->get();
    // NaN, infinities and fractions are rejected: 3.0 gives 3, 3.5 gives nothing.
    if (!std::isfinite(v) || std::floor(v) != v || v < 0.0 || v > 4294967295.0) return std::nullopt;
    return static_cast<uint32_t>(v);
  }
  if (const auto* boolean = node->as_boolean()) return boolean->get() ? 1u : 0u;
  return std::nullopt;
}

std::optional<bool> toml_flag(const toml::node* node) {
  if (!node) return std::nullopt;
  if (const auto* boolean = node->as_boolean()) return boolean->get();
  // Integers count as flags too: 0 is false, while 2 or -1 is true.
  if (const auto* integer = node->as_integer()) return integer->get() != 0;
  return std::nullopt;
}

}  // namespace os
