/*
 * Reads settings.toml into a Settings record and writes it back from a commented template. One
 * table, kFields, drives both directions. The reader walks it in order, looks up each section and
 * key, and converts the node by the member's type. The writer fills each {key} in the template
 * with that field's text. Reading works on a copy, so a file that fails to parse leaves the
 * caller's record as it was, and writing always produces the whole file.
 */
#include "launcher/settings/settings_file.h"

#include <toml++/toml.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "os/atomic_write.h"
#include "os/read_file.h"

namespace launcher {
namespace {

// A setting held by its name in the file (aspect_ratio, source).
struct NameTable {
  const char* what;  // how a warning calls the key
  // Turns an id back into its name, both for writing and for the "kept" part of a warning.
  const char* (*name)(std::uint8_t id);
  bool (*parse)(std::string_view text, std::uint8_t& id);
};

constexpr NameTable kAspectNames{"aspect_ratio", aspect_name, parse_aspect};
constexpr NameTable kCameraNames{"camera source", camera_source_name, parse_camera_source};

using Member = std::variant<bool Settings::*, std::int32_t Settings::*, std::string Settings::*,
                            std::uint8_t Settings::*>;

struct Field {
  const char* section;
  const char* key;
  Member member;
  // Stays {0, 0} for non-numbers, which is harmless because read_field clamps only int32 members.
  Range range{};                // numbers only
  // Dereferenced for every uint8_t member, so each such entry must set it.
  const NameTable* names = {};  // named ids only
};

// The file's keys, in the order the reader takes them.
const Field kFields[] = {
    {"video", "fullscreen", &Settings::fullscreen},
    {"video", "window_width", &Settings::window_width, kWindowWidthRange},
    {"video", "window_height", &Settings::window_height, kWindowHeightRange},
    {"video", "aspect_ratio", &Settings::aspect, {}, &kAspectNames},
    {"video", "internal_resolution", &Settings::internal_resolution, kInternalResolutionRange},
    {"video", "vsync", &Settings::vsync},
    {"video", "even_pacing", &Settings::even_pacing},
    {"audio", "volume", &Settings::volume, kVolumeRange},
    {"game", "free_play", &Settings::free_play},
    {"game", "pause_in_menu", &Settings::pause_in_menu},
    {"game", "pause_in_background", &Settings::pause_in_background},
    {"game", "brake_goes_back", &Settings::brake_goes_back},
    {"game", "card", &Settings::card},
    {"game", "first_run_hint", &Settings::first_run_hint},
    {"camera", "source", &Settings::camera, {}, &kCameraNames},
    {"camera", "webcam", &Settings::webcam},
    {"discord", "rich_presence", &Settings::rich_presence},
    {"link", "cabinet", &Settings::cabinet, kCabinetRange},
    {"link", "lan", &Settings::lan},
    {"link", "port", &Settings::port, kPortRange},
};

// The whole file; each {key} is replaced by that key's value.
constexpr std::string_view kTemplate = R"(# Varnok settings. The menu (Esc) changes them too.

[video]
fullscreen = {fullscreen}
# The window's size when not fullscreen, at 100% display scale (it grows with the scale).
window_width = {window_width}
window_height = {window_height}
# "auto" (the window's shape), "4:3", "16:9", "16:10" or "21:9".
aspect_ratio = "{aspect_ratio}"
# 1 to 8 times the game's 640x528, or 0 to match the window's size.
internal_resolution = {internal_resolution}
vsync = {vsync}
# Show each frame on the game's own 60 Hz tick, as the cabinet's display does: evenly
# spaced frames (smoother with FreeSync or G-Sync), about half a frame later.
even_pacing = {even_pacing}

[audio]
volume = {volume}  # percent

[game]
# Play without coins.
free_play = {free_play}
# Pause the game while the menu is open, and while its window is in the background.
pause_in_menu = {pause_in_menu}
pause_in_background = {pause_in_background}
# The brake goes back a screen in the game's menus (not in a linked game).
brake_goes_back = {brake_goes_back}
# The Pelko Card you hold (user/cards/<game>/<name>.bin), or "" for none.
card = {card}
# Show the hint about coins and the menu the next time the game starts.
first_run_hint = {first_run_hint}

[camera]
# The cabinet's camera, for the players' photos: "off", "webcam" or "test" (colour bars).
source = "{source}"
# The webcam's name, or "" for the first one.
webcam = {webcam}

[discord]
# Show what you are playing (character, cup, course, place) on your Discord profile, while
# Discord runs on this computer.
rich_presence = {rich_presence}

[link]
# Linked cabinets: give each Varnok its own number, 1 to 4 (0 keeps the game's own setting).
cabinet = {cabinet}
# Also link with cabinets on other computers on the local network.
lan = {lan}
# The first of the 40 ports the link uses on this computer.
port = {port}
)";

// An integer counts as a bool: 0 is false, any other value true. Strings and floats give nothing,
// so the current value stays.
std::optional<bool> to_bool(const toml::node& node) {
  if (auto b = node.as_boolean()) return b->get();
  if (auto i = node.as_integer()) return i->get() != 0;
  return std::nullopt;
}

std::optional<std::int32_t> to_int32(const toml::node& node) {
  // Keeps a value only within int32, so 3000000000 is rejected rather than wrapped.
  auto fits = [](auto v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (auto i = node.as_integer()) {
    if (fits(i->get())) return static_cast<std::int32_t>(i->get());
  } else if (auto b = node.as_boolean()) {
    return b->get() ? 1 : 0;
  } else if (auto f = node.as_floating_point()) {
    double v = f->get();
    // Only whole, finite doubles convert: 1280.0 gives 1280, while 1280.5 or inf give nothing.
    if (std::isfinite(v) && std::trunc(v) == v && fits(v)) return static_cast<std::int32_t>(v);
  }
  return std::nullopt;
}

// Takes the key's value when it converts; a missing key (null node) or one that does
// not convert keeps the current value. Numbers are clamped either way.
void read_field(const Field& field, const toml::node* node, Settings& settings, const std::string& path,
                std::string& warnings) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(settings.*member)>;
        T& value = settings.*member;
        if constexpr (std::is_same_v<T, std::int32_t>) {
          // The clamp runs even when the key is missing or does not convert, so the value held
          // before also ends in range. For example volume = 250 becomes 100.
          if (auto v = node ? to_int32(*node) : std::nullopt) value = *v;
          value = field.range.clamp(value);
          return;
        }
        // Every type other than int32 keeps its current value when the key is absent.
        if (!node) return;
        if constexpr (std::is_same_v<T, bool>) {
          if (auto v = to_bool(*node)) value = *v;
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (auto s = node->as_string()) value = s->get();
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
          auto s = node->as_string();
          // A non-string value is ignored without a warning. A string that names no row leaves the
          // id as it was and reports the name kept, e.g. unknown aspect_ratio "5:4" (kept auto).
          if (s && !field.names->parse(s->get(), value)) {
            append_warning(warnings, path,
                           std::string("unknown ") + field.names->what + " \"" + s->get() + "\" (kept " +
                               field.names->name(value) + ")");
          }
        }
      },
      field.member);
}

std::string value_text(const Field& field, const Settings& settings) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = settings.*member;
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, bool>) {
          return value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          // to_chars: the same digits under every locale.
          char digits[16];
          // A 32-bit value needs at most 11 characters (a sign and ten digits), so the 16-byte
          // buffer always suffices.
          auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
          return std::string(digits, end);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return toml_quote(value);
        } else {
          // Named ids go out bare because the template already quotes {aspect_ratio} and {source}.
          return field.names->name(value);
        }
      },
      field.member);
}

}  // namespace

bool read_settings(const std::string& path, Settings& settings, std::string* message) {
  std::string text;
  std::string read_error;
  // Only a missing file returns success without parsing, and then the record is exactly what the
  // caller passed in.
  switch (os::read_file_if_present(path, &text, &read_error)) {
    case os::ReadStatus::kMissing:
      return true;
    case os::ReadStatus::kFailed:
      if (message) *message = read_error;
      return false;
    case os::ReadStatus::kRead:
      break;
  }

  toml::table root;
  try {
    // toml::parse throws on invalid text, and the error's line number goes into the message.
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    if (message) {
      *message = path + ": line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    }
    return false;
  }

  // Fields are applied to a copy, which replaces the record only after every field has been read.
  Settings copy = settings;
  std::string warnings;
  for (const Field& field : kFields) {
    // A section that is missing or is not a table gives null for all its keys, which read_field
    // treats as absent.
    const toml::table* section = root[field.section].as_table();
    read_field(field, section ? section->get(field.key) : nullptr, copy, path, warnings);
  }
  settings = std::move(copy);
  // On success the message is overwritten with the warnings, empty when there were none.
  if (message) *message = warnings;
  return true;
}

bool write_settings(const std::string& path, const Settings& settings, std::string* error) {
  std::string text;
  text.reserve(kTemplate.size() + 64);
  std::size_t at = 0;
  // Builds the text piece by piece: the template up to each '{', then the value of the key between
  // the braces, then on from just past the '}'.
  while (at < kTemplate.size()) {
    std::size_t open = kTemplate.find('{', at);
    if (open == std::string_view::npos) {
      text += kTemplate.substr(at);
      break;
    }
    // Relies on every '{' in the template having a closing '}'. Only the template is scanned, so
    // braces inside values cannot be mistaken for keys.
    std::size_t close = kTemplate.find('}', open);
    std::string_view key = kTemplate.substr(open + 1, close - open - 1);
    text += kTemplate.substr(at, open - at);
    // A name between braces that matches no field key adds no text, so its braces vanish from the
    // output.
    for (const Field& field : kFields)
      if (key == field.key) text += value_text(field, settings);
    at = close + 1;
  }
  return os::write_file_atomically(path, text.data(), text.size(), error);
}

std::string toml_quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 and DEL are dropped, not escaped. Bytes from 0x80 up pass through, so UTF-8
    // names survive. For example a"b followed by a newline becomes "a\"b".
    if (byte < 0x20 || byte == 0x7F) continue;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

void append_warning(std::string& warnings, const std::string& path, const std::string& warning) {
  // The prefix depends on whether the string is still empty, so each read needs a fresh string for
  // the path to appear once.
  warnings += warnings.empty() ? path + ": " : "; ";
  warnings += warning;
}

}  // namespace launcher
