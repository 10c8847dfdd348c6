// What controls.toml holds: for each kind of device, the inputs bound to each of the
// cabinet's 13 controls, and a few tuning values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace launcher {

struct Control {
  const char* key;    // in the file
  const char* label;  // on the controls page
};

// The cabinet's controls; the index is the control's number everywhere.
inline constexpr Control kControls[] = {
    {"steer", "Steering"},
    {"steer_left", "Steer left"},
    {"steer_right", "Steer right"},
    {"gas", "Gas"},
    {"brake", "Brake"},
    {"item", "Item button"},
    {"cancel", "Cancel button"},
    {"start", "Start"},
    {"coin", "Coin"},
    {"test", "Test"},
    {"service", "Service"},
    {"pause", "Pause"},
    {"profile_overlay", "Performance overlay"},
};
inline constexpr std::size_t kControlCount = std::size(kControls);
// Steering takes whole axes only (a wheel, a stick); every other control takes keys,
// buttons, half axes and hats.
inline constexpr std::size_t kSteer = 0;

// Key and label of a control number; empty for a number past the last control.
const char* control_key(std::uint64_t control);
const char* control_label(std::uint64_t control);
bool control_takes_axes(std::uint64_t control);

// The kinds of device, each with its own binding set and file section.
enum class InputDevice : std::int32_t {
  Keyboard = 0,
  Gamepad = 1,   // controllers SDL knows as gamepads
  Joystick = 2,  // every other controller: most wheels and pedals
};
inline constexpr std::size_t kDeviceCount = 3;

// The set of a device number as the controls page passes it: 0 the keyboard's,
// 1 the gamepad's, any other the joystick's.
inline InputDevice device_of(std::int64_t number) {
  return number == 0 ? InputDevice::Keyboard : number == 1 ? InputDevice::Gamepad : InputDevice::Joystick;
}

enum class BindingKind : std::uint8_t {
  Key = 0,
  GamepadButton = 1,
  GamepadAxis = 2,
  JoystickButton = 3,
  JoystickAxis = 4,
  JoystickHat = 5,
};

// One input bound to a control.
struct Binding {
  BindingKind kind = BindingKind::Key;
  // Key: an SDL scancode; gamepad inputs: SDL's button or axis; joystick inputs: the
  // button, axis or hat index on the device (0 to 999).
  std::int32_t value = 0;
  std::uint8_t hat = 0;     // JoystickHat: SDL's hat mask, up 1, right 2, down 4, left 8
  std::uint8_t half = 0;    // 0 the whole axis, 1 the positive half, 2 the negative half
  std::uint8_t invert = 0;  // 1: the input is turned around

  bool operator==(const Binding&) const = default;
};

struct BindingSet {
  std::array<std::vector<Binding>, kControlCount> controls;  // in file order, duplicates allowed
  float deadzone = 0.0f;                                     // 0 to 0.9
};

struct InputConfig {
  std::array<BindingSet, kDeviceCount> bindings;  // by InputDevice
  float steering_speed = 4.0f;                    // full wheel turns per second, at least 0.1
  float force_feedback_strength = 1.0f;           // 0 to 2; 1 is the game's full strength
  bool rumble = true;
  bool background_input = false;

  BindingSet& set(InputDevice device) { return bindings[static_cast<std::size_t>(device)]; }
  const BindingSet& set(InputDevice device) const { return bindings[static_cast<std::size_t>(device)]; }
};

}  // namespace launcher
