/*
 * Loads and saves the launcher's own settings as TOML through toml++. read_prefs reads the whole
 * file and parses it. take_values then copies each usable key into a copy of the current prefs, so
 * absent or mistyped keys keep their old values, and a file that fails to parse is renamed aside.
 * write_prefs builds a new table from the whole struct, puts the header comment above it and
 * replaces the file atomically. whole_number serves both the size reader and the number reader,
 * treating integers, whole floats and booleans alike.
 */
#include "launcher/core/prefs.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>
#include <filesystem>

#include "os/atomic_write.h"
#include "os/utf8.h"

namespace launcher {
namespace {

constexpr const char* kHeader = "# The Varnok launcher's settings (the games' are in settings.toml).";
// Indexed by on_launch: a word read from the file becomes its index, and writing turns the index
// back into the word.
constexpr const char* kLaunchWords[] = {"keep", "minimize", "close"};

struct Range {
  int min, max;
};
// Sizes read from the file are clamped into these bounds: a width of 100 becomes 640, and one of
// 20000 becomes 16384.
constexpr Range kWidthRange{640, 16384};
constexpr Range kHeightRange{400, 16384};

// An integer, a float with a whole value, or a boolean, as a 64-bit number.
std::optional<std::int64_t> whole_number(const toml::node* node) {
  if (!node) return std::nullopt;
  if (node->is_integer()) return node->as_integer()->get();
  if (node->is_boolean()) return node->as_boolean()->get() ? 1 : 0;
  // 2.0 yields 2, while 2.5 or 1e19 yields nothing, so the field being read keeps its value.
  if (node->is_floating_point()) {
    const double value = node->as_floating_point()->get();
    // The bounds are powers of two, so they compare exactly.
    if (std::trunc(value) == value && value >= -0x1p63 && value < 0x1p63) return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

// A number outside the 32-bit range is ignored rather than truncated. The clamp then applies to
// whichever value stands, the old one included.
void take_size(const toml::node* node, Range range, int* value) {
  if (auto number = whole_number(node);
      number && *number >= std::numeric_limits<std::int32_t>::min() && *number <= std::numeric_limits<std::int32_t>::max())
    *value = static_cast<int>(*number);
  *value = std::clamp(*value, range.min, range.max);
}

void take_string(const toml::node* node, std::string* value) {
  if (node && node->is_string()) *value = node->as_string()->get();
}

std::string string_or_empty(const toml::node* node) {
  return node && node->is_string() ? node->as_string()->get() : std::string();
}

std::uint64_t number_or_zero(const toml::node* node) {
  return static_cast<std::uint64_t>(whole_number(node).value_or(0));
}

// Null when the section is missing, is not a table, or lacks the key; the readers then leave their
// field unchanged.
const toml::node* at(const toml::table& table, const char* section, const char* key) {
  const toml::table* inner = table[section].as_table();
  return inner ? inner->get(key) : nullptr;
}

void take_values(const toml::table& table, LauncherPrefs* prefs) {
  take_string(at(table, "launcher", "game"), &prefs->game);
  // An unknown word leaves on_launch as it was.
  if (const toml::node* word = at(table, "launcher", "on_launch"); word && word->is_string())
    for (int action = 0; action < 3; ++action)
      if (word->as_string()->get() == kLaunchWords[action]) prefs->on_launch = action;
  take_size(at(table, "launcher", "window_width"), kWidthRange, &prefs->window_width);
  take_size(at(table, "launcher", "window_height"), kHeightRange, &prefs->window_height);

  // A boolean or an integer counts, nonzero meaning on; any other type keeps the old value.
  if (const toml::node* enabled = at(table, "news", "enabled")) {
    if (enabled->is_boolean()) prefs->news_enabled = enabled->as_boolean()->get();
    else if (enabled->is_integer()) prefs->news_enabled = enabled->as_integer()->get() != 0;
  }
  take_string(at(table, "news", "url"), &prefs->news_url);
  if (const toml::node* seen = at(table, "news", "seen"); seen && seen->is_array()) {
    // A seen array replaces the whole set. Items that are not strings are dropped, and repeats
    // collapse into one.
    prefs->news_seen.clear();
    for (const toml::node& item : *seen->as_array())
      if (item.is_string()) prefs->news_seen.insert(item.as_string()->get());
  }

  if (const toml::table* checks = table["image_checks"].as_table()) {
    // A present section replaces every cached check. Entries that are not tables are skipped, and
    // missing fields read as empty or zero.
    prefs->image_checks.clear();
    for (const auto& [id, value] : *checks) {
      const toml::table* entry = value.as_table();
      if (!entry) continue;
      ImageCheck check;
      check.image = string_or_empty(entry->get("image"));
      check.size = number_or_zero(entry->get("size"));
      check.modified = number_or_zero(entry->get("modified"));
      check.verdict = string_or_empty(entry->get("verdict"));
      check.dump = string_or_empty(entry->get("dump"));
      check.note = string_or_empty(entry->get("note"));
      prefs->image_checks.emplace(std::string(id.str()), std::move(check));
    }
  }
}

}  // namespace

bool read_prefs(const std::string& path, LauncherPrefs* prefs, std::string* error) {
  std::FILE* file = os::fopen_utf8(path, "rb");
  // A file that cannot be opened leaves prefs untouched and counts as success.
  if (!file) return true;
  std::string text;
  char buffer[16384];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);

  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& e) {
    if (error) *error = path + ": " + std::string(e.description());
    // Every later save rewrites the whole file: keep the user's text where it survives.
    std::error_code ec;
    std::filesystem::rename(os::utf8_path(path), os::utf8_path(path + ".bad"), ec);
    // The note is added only when the rename worked.
    if (error && !ec) *error += " (moved aside as " + path + ".bad)";
    return false;
  }
  LauncherPrefs taken = *prefs;
  take_values(table, &taken);
  *prefs = std::move(taken);
  return true;
}

bool write_prefs(const std::string& path, const LauncherPrefs& prefs, std::string* error) {
  // Any on_launch other than 1 or 2 is written as keep.
  const int action = prefs.on_launch == 1 || prefs.on_launch == 2 ? prefs.on_launch : 0;
  toml::array seen;
  for (const std::string& id : prefs.news_seen) seen.push_back(id);
  toml::table table{
      {"launcher", toml::table{{"game", prefs.game},
                               {"on_launch", kLaunchWords[action]},
                               {"window_width", prefs.window_width},
                               {"window_height", prefs.window_height}}},
      {"news", toml::table{{"enabled", prefs.news_enabled}, {"url", prefs.news_url}, {"seen", std::move(seen)}}},
  };
  if (!prefs.image_checks.empty()) {
    toml::table checks;
    // TOML integers are signed 64-bit, so a size above 2^63-1 is written as a negative number; the
    // cast in number_or_zero turns it back on reading.
    for (const auto& [id, check] : prefs.image_checks)
      checks.insert(id, toml::table{{"image", check.image},
                                    {"size", static_cast<std::int64_t>(check.size)},
                                    {"modified", static_cast<std::int64_t>(check.modified)},
                                    {"verdict", check.verdict},
                                    {"dump", check.dump},
                                    {"note", check.note}});
    table.insert("image_checks", std::move(checks));
  }
  std::ostringstream text;
  text << kHeader << "\n\n" << table << "\n";
  const std::string data = text.str();
  if (!os::write_file_atomically(path, data.data(), data.size(), nullptr)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace launcher
