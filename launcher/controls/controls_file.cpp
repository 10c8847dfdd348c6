/*
 * Turns controls text in TOML into an InputConfig and turns an InputConfig back into that text,
 * with the built-in default text as the starting point. parse_controls parses the whole text, then
 * has read_section fill each device's BindingSet. read_section walks kControls and turns each
 * listed string into a Binding through parse_binding: SDL key names for the keyboard, SDL gamepad
 * names for gamepads, and numbered "button", "axis" and "hat" names for joysticks. Unknown names
 * go into one warnings string. controls_text goes the other way: it copies the default text's
 * leading comment block, writes each section through write_section and binding_text (the inverse
 * of parse_binding), then writes the tuning values. default_controls is simply the reader run over
 * kDefaultControls.
 */
#include "launcher/controls/controls_file.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace launcher {

// controls_text copies the first kCommentLines lines of this text verbatim into every saved file,
// so adding or removing a line in the leading comment block means changing kCommentLines too.
// Otherwise a saved file cuts the block short or repeats the start of the [keyboard] section. The
// [background] section is not here, so its default comes from InputConfig itself.
const std::string_view kDefaultControls = R"(# Varnok controls. Delete this file to get the defaults back.
#
# Each control lists the inputs that drive it; every connected device works
# at once.
#
#   [keyboard]  SDL key names: "Left", "A", "Space", "Return", "Left Shift", "F1"
#   [gamepad]   controllers SDL knows (Xbox, PlayStation, Switch and so on).
#               Buttons: a b x y back guide start leftstick rightstick
#               leftshoulder rightshoulder dpup dpdown dpleft dpright misc1
#               (a b x y are positions: bottom, right, left, top).
#               Axes: leftx lefty rightx righty lefttrigger righttrigger
#   [joystick]  other devices, such as most wheels and pedals: "button0",
#               "axis0", "hat0up" (hat0down, hat0left, hat0right)
#
# Axes: "axis2" is the whole axis, "axis2+" and "axis2-" one half of it, and
# a leading "-" turns it around. As a pedal, a whole axis goes from released
# at its minimum to pressed at its maximum ("-axis2" for a pedal that reads
# highest when released).
#
# Steering: "steer" takes whole axes (a wheel, a stick); "steer_left" and
# "steer_right" take keys, buttons or half axes.
#
# "pause" is Varnok's, not the cabinet's: it freezes the game until pressed
# again.
#
# "profile_overlay" shows live performance information (F7 by default).

[keyboard]
steer_left = ["Left", "A"]
steer_right = ["Right", "D"]
gas = ["Up", "W"]
brake = ["Down", "S"]
item = ["Space", "J"]
cancel = ["Backspace", "K"]
start = ["Return", "1"]
coin = ["5", "C"]
service = ["F1"]
test = ["F2"]
pause = ["P", "Pause"]
profile_overlay = ["F7"]

[gamepad]
steer = ["leftx"]
steer_left = ["dpleft"]
steer_right = ["dpright"]
gas = ["righttrigger"]
brake = ["lefttrigger"]
item = ["a", "rightshoulder"]
cancel = ["b", "leftshoulder"]
start = ["start"]
coin = ["back"]
# Add a button here to show performance information from a controller.
profile_overlay = []
deadzone = 0.12

[joystick]
# Wheels differ: set these up for yours. Pedals are often "-axis1", "-axis2"
# and so on.
steer = ["axis0"]
gas = []
brake = []
item = ["button0"]
cancel = ["button1"]
start = ["button9"]
coin = []
profile_overlay = []
deadzone = 0.0

[steering]
# Keys and buttons turn the wheel gradually: full turns per second.
speed = 4.0

[force_feedback]
# 0 turns it off, 1 is the game's full strength.
strength = 1.0
# Gamepads rumble on bumps and hits.
rumble = true
)";

namespace {

// Counts the lines from "# Varnok controls" through the "profile_overlay" line. The blank line
// after them is written back separately by controls_text.
constexpr std::size_t kCommentLines = 26;  // the default text's leading comment block

// Joystick breaks out to the return after the switch, so any value other than the first two also
// names the joystick section.
const char* section_name(InputDevice device) {
  switch (device) {
    case InputDevice::Keyboard:
      return "keyboard";
    case InputDevice::Gamepad:
      return "gamepad";
    case InputDevice::Joystick:
      break;
  }
  return "joystick";
}

// Entries are joined with "; " into a single line, e.g. "[gamepad] item: unknown input "z" (left
// out); [joystick] gas: unknown input "axisX" (left out)".
void warn(std::string& warnings, std::string_view section, std::string_view key, std::string_view name) {
  if (!warnings.empty()) warnings += "; ";
  warnings += "[" + std::string(section) + "] " + std::string(key) + ": unknown input \"" + std::string(name) +
              "\" (left out)";
}

// "<prefix><1 to 3 digits><suffix>" exactly; the number, or -1.
int indexed(std::string_view name, std::string_view prefix, std::string_view suffix = {}) {
  // Examples: ("hat1up", "hat", "up") gives 1, ("button12", "button") gives 12. "button" alone has
  // no digits and gives -1, and "button1234" has four digits and gives -1, so the largest index is
  // 999.
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return -1;
  std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.empty() || digits.size() > 3) return -1;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

struct HatDirection {
  const char* name;
  std::uint8_t mask;
};
// Each suffix a hat binding may end in, with the SDL mask it stands for; joystick_binding tries
// them in this order.
constexpr HatDirection kHatDirections[] = {{"up", SDL_HAT_UP}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT},
                                           {"right", SDL_HAT_RIGHT}};

// Expects the name with any "-" and "+"/"-" markers already removed by parse_binding. The third
// Binding field carries the hat mask, e.g. "hat0left" gives JoystickHat 0 with SDL_HAT_LEFT.
std::optional<Binding> joystick_binding(std::string_view name) {
  if (int n = indexed(name, "button"); n >= 0) return Binding{BindingKind::JoystickButton, n};
  if (int n = indexed(name, "axis"); n >= 0) return Binding{BindingKind::JoystickAxis, n};
  for (const HatDirection& direction : kHatDirections) {
    if (int n = indexed(name, "hat", direction.name); n >= 0) return Binding{BindingKind::JoystickHat, n, direction.mask};
  }
  return std::nullopt;
}

// Button names are tried before axis names, and each lookup is SDL's own string table. The
// std::string argument supplies the NUL-terminated text that SDL needs.
std::optional<Binding> gamepad_binding(const std::string& name) {
  SDL_GamepadButton button = SDL_GetGamepadButtonFromString(name.c_str());
  if (button != SDL_GAMEPAD_BUTTON_INVALID) return Binding{BindingKind::GamepadButton, button};
  SDL_GamepadAxis axis = SDL_GetGamepadAxisFromString(name.c_str());
  if (axis != SDL_GAMEPAD_AXIS_INVALID) return Binding{BindingKind::GamepadAxis, axis};
  return std::nullopt;
}

// A float, or an integer small enough to be exact as one; finite.
std::optional<double> number(const toml::node* node) {
  if (!node) return std::nullopt;
  if (auto f = node->as_floating_point()) {
    if (std::isfinite(f->get())) return f->get();
  } else if (auto i = node->as_integer()) {
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    if (i->get() >= -kExact && i->get() <= kExact) return static_cast<double>(i->get());
  }
  return std::nullopt;
}

// An integer also counts: "rumble = 0" is false and any other integer is true.
std::optional<bool> flag(const toml::node* node) {
  if (!node) return std::nullopt;
  if (auto b = node->as_boolean()) return b->get();
  if (auto i = node->as_integer()) return i->get() != 0;
  return std::nullopt;
}

// "%.2f" without the locale: a German one would write a decimal comma.
std::string two_decimals(float value) {
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
  return std::string(text, end);
}

const char* yes_no(bool value) { return value ? "true" : "false"; }

// Writes the markers parse_binding strips, in the same places: invert=1 and half=2 on "axis2" give
// "-axis2-", and half=1 gives "axis2+".
std::string axis_text(const char* name, const Binding& binding) {
  std::string text = binding.invert ? "-" : "";
  text += name;
  if (binding.half == 1) text += '+';
  if (binding.half == 2) text += '-';
  return text;
}

}  // namespace

// Warnings and the parse result are thrown away here: the built-in text is expected to parse.
InputConfig default_controls() {
  InputConfig config;
  std::string ignored;
  parse_controls(kDefaultControls, config, ignored);
  return config;
}

// A list element that is not a string is reported under the name "?". The keyboard takes the text
// whole. Other devices first strip a leading "-" (invert) and then a trailing "+" or "-" (half 1
// or 2), so "-axis2+" becomes axis2 with invert 1 and half 1. The markers stay on whatever kind
// the name resolves to, but binding_text writes them back only for axes.
std::optional<Binding> parse_binding(InputDevice device, const toml::node& element, std::string_view section,
                                     std::string_view key, std::string& warnings) {
  const toml::value<std::string>* text = element.as_string();
  if (!text) {
    warn(warnings, section, key, "?");
    return std::nullopt;
  }
  const std::string& whole = text->get();
  std::optional<Binding> binding;
  if (device == InputDevice::Keyboard) {
    // The whole text is the key's name: "-" is the minus key.
    SDL_Scancode scancode = SDL_GetScancodeFromName(whole.c_str());
    if (scancode != SDL_SCANCODE_UNKNOWN) binding = Binding{BindingKind::Key, scancode};
  } else {
    std::string_view name = whole;
    std::uint8_t invert = 0, half = 0;
    if (name.starts_with('-')) {
      invert = 1;
      name.remove_prefix(1);
    }
    if (name.ends_with('+') || name.ends_with('-')) {
      half = name.back() == '+' ? 1 : 2;
      name.remove_suffix(1);
    }
    // The std::string copy gives SDL a NUL-terminated name, which a string_view slice cannot
    // promise.
    binding = device == InputDevice::Gamepad ? gamepad_binding(std::string(name)) : joystick_binding(name);
    if (binding) {
      binding->half = half;
      binding->invert = invert;
    }
  }
  if (!binding) warn(warnings, section, key, whole);
  return binding;
}

// The lambda turns a null name from SDL into an empty string. write_section then leaves such a
// binding out of the file.
std::string binding_text(const Binding& binding) {
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  switch (binding.kind) {
    case BindingKind::Key:
      return text(SDL_GetScancodeName(static_cast<SDL_Scancode>(binding.value)));
    case BindingKind::GamepadButton:
      return text(SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(binding.value)));
    case BindingKind::GamepadAxis: {
      const char* name = SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(binding.value));
      return axis_text(name ? name : "", binding);
    }
    case BindingKind::JoystickButton:
      return "button" + std::to_string(binding.value);
    case BindingKind::JoystickAxis:
      return axis_text(("axis" + std::to_string(binding.value)).c_str(), binding);
    case BindingKind::JoystickHat: {
      // Any mask other than up, down or left is written as "right".
      const char* direction = binding.hat == SDL_HAT_UP     ? "up"
                              : binding.hat == SDL_HAT_DOWN ? "down"
                              : binding.hat == SDL_HAT_LEFT ? "left"
                                                            : "right";
      return "hat" + std::to_string(binding.value) + direction;
    }
  }
  return {};
}

// A section that is missing or is not a table (e.g. "keyboard = 3") changes nothing. Keys in the
// table that are not in kControls are ignored without a warning.
void read_section(const toml::node* section, InputDevice device, std::string_view name, BindingSet& set,
                  std::string& warnings) {
  const toml::table* table = section ? section->as_table() : nullptr;
  if (!table) return;
  for (std::size_t control = 0; control < kControlCount; ++control) {
    const toml::node* value = table->get(kControls[control].key);
    if (!value) continue;
    std::vector<Binding> list;
    // Unknown entries are dropped with a warning, so a list whose names are all unknown ends up
    // empty and still replaces the old one.
    auto add = [&](const toml::node& element) {
      if (auto binding = parse_binding(device, element, name, kControls[control].key, warnings)) list.push_back(*binding);
    };
    if (const toml::array* array = value->as_array()) {
      for (const toml::node& element : *array) add(element);
    } else {
      // A single string is taken as a one-element list, so gas = "Up" works like gas = ["Up"].
      add(*value);
    }
    set.controls[control] = std::move(list);
  }
  // Read for every section, the keyboard's included, and clamped to 0 to 0.9, e.g. 1.5 becomes
  // 0.9.
  if (auto deadzone = number(table->get("deadzone"))) set.deadzone = static_cast<float>(std::clamp(*deadzone, 0.0, 0.9));
}

// Only a parse error gives false, and it overwrites `warnings`. Unknown inputs only append to it,
// and true is still returned.
bool parse_controls(std::string_view text, InputConfig& config, std::string& warnings) {
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    warnings = "line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return false;
  }
  InputConfig copy = config;
  for (InputDevice device : {InputDevice::Keyboard, InputDevice::Gamepad, InputDevice::Joystick}) {
    const char* name = section_name(device);
    read_section(root.get(name), device, name, copy.set(device), warnings);
  }
  // A missing table or key yields a null node, which number() and flag() reject, so that setting
  // keeps its current value. Speed has a floor of 0.1 and no ceiling (0 becomes 0.1); strength is
  // held to 0 to 2.
  if (auto speed = number(root["steering"]["speed"].node())) copy.steering_speed = static_cast<float>(std::max(*speed, 0.1));
  if (auto strength = number(root["force_feedback"]["strength"].node())) {
    copy.force_feedback_strength = static_cast<float>(std::clamp(*strength, 0.0, 2.0));
  }
  if (auto rumble = flag(root["force_feedback"]["rumble"].node())) copy.rumble = *rumble;
  if (auto input = flag(root["background"]["input"].node())) copy.background_input = *input;
  config = std::move(copy);
  return true;
}

// Every control is written, even with an empty list as "gas = []". Because the reader replaces a
// present list whole, reading the file back gives an empty list rather than the default one.
void write_section(std::string& out, std::string_view name, const BindingSet& set, bool with_steer,
                   bool with_deadzone) {
  out += "[" + std::string(name) + "]\n";
  // Repeats the joystick note from the default text, which only the comment block above the
  // sections is otherwise copied from.
  if (name == "joystick") {
    out += "# Wheels differ: set these up for yours. Pedals are often \"-axis1\", \"-axis2\"\n# and so on.\n";
  }
  // Without with_steer the first entry of kControls is not written at all, so on reading it back
  // that control keeps its default list.
  for (std::size_t control = with_steer ? 0 : 1; control < kControlCount; ++control) {
    out += kControls[control].key;
    out += " = [";
    bool first = true;
    for (const Binding& binding : set.controls[control]) {
      std::string text = binding_text(binding);
      if (text.empty()) continue;
      if (!first) out += ", ";
      first = false;
      out += '"';
      for (char c : text) {
        // Escapes quotes and backslashes so each binding name stays a valid TOML basic string.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
    }
    out += "]\n";
  }
  if (with_deadzone) out += "deadzone = " + two_decimals(set.deadzone) + "\n";
  out += "\n";
}

std::string controls_text(const InputConfig& config) {
  std::string out;
  std::size_t end = 0;
  // Each pass moves `end` just past the next newline; after 26 passes it sits right after the
  // block's last comment line.
  for (std::size_t line = 0; line < kCommentLines; ++line) end = kDefaultControls.find('\n', end) + 1;
  out += kDefaultControls.substr(0, end);
  // Restores the blank line that follows the block in the default text.
  out += "\n";
  write_section(out, "keyboard", config.set(InputDevice::Keyboard), false, false);
  write_section(out, "gamepad", config.set(InputDevice::Gamepad), true, true);
  write_section(out, "joystick", config.set(InputDevice::Joystick), true, true);
  out += "[steering]\n# Keys and buttons turn the wheel gradually: full turns per second.\n";
  out += "speed = " + two_decimals(config.steering_speed) + "\n\n";
  out += "[force_feedback]\n# 0 turns it off, 1 is the game's full strength.\n";
  out += "strength = " + two_decimals(config.force_feedback_strength) + "\n";
  out += "# Gamepads rumble on bumps and hits.\n";
  out += std::string("rumble = ") + yes_no(config.rumble) + "\n\n";
  out += "[background]\n";
  out += "# Read the controls while the window is in the background too (to drive several\n";
  out += "# copies of Varnok at once): gamepads, and the keyboard on Windows.\n";
  out += std::string("input = ") + yes_no(config.background_input) + "\n";
  return out;
}

// Out-of-range controls give an empty string rather than reading past kControls.
const char* control_key(std::uint64_t control) { return control < kControlCount ? kControls[control].key : ""; }
const char* control_label(std::uint64_t control) { return control < kControlCount ? kControls[control].label : ""; }
// Only the steer control takes whole axes; capture and the file treat every other control as keys,
// buttons or half axes.
bool control_takes_axes(std::uint64_t control) { return control == kSteer; }

}  // namespace launcher
