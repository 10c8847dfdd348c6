// The capture: the next key, button, hat or axis that the user moves becomes a
// binding of the chosen control, shaped by where the input rests.
#include <algorithm>
#include <cstdlib>

#include "launcher/controls/input.h"

namespace launcher {
namespace {

// Far enough from where an axis rested to be meant: half of one direction's travel.
constexpr std::int32_t kAxisThreshold = 16000;
// A joystick axis resting beyond this is at an end, like most pedals.
constexpr std::int32_t kRestingAtEnd = 24000;
// In a baseline: SDL had no value for the axis yet when the capture started.
constexpr std::int32_t kNoValueYet = 0x100000;

constexpr SDL_Scancode kEscape = SDL_SCANCODE_ESCAPE;

bool is_trigger(int axis) { return axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER; }

std::uint8_t half_towards(std::int32_t movement) { return movement > 0 ? 1 : 2; }

}  // namespace

void Input::start_capture(InputDevice device, std::uint64_t control) {
  capturing_ = false;
  capture_device_ = InputDevice::Keyboard;
  capture_control_ = 0;
  baselines_.clear();
  if (control >= kControlCount) return;
  capturing_ = true;
  capture_device_ = device;
  capture_control_ = control;
  for (const auto& [id, open] : devices_) {
    std::vector<std::int32_t>& values = baselines_[id];
    if (open.gamepad) {
      for (int axis = 0; axis < SDL_GAMEPAD_AXIS_COUNT; ++axis) {
        values.push_back(SDL_GetGamepadAxis(open.gamepad, static_cast<SDL_GamepadAxis>(axis)));
      }
    } else {
      const int axes = SDL_GetNumJoystickAxes(open.joystick);
      for (int axis = 0; axis < axes; ++axis) {
        Sint16 initial = 0;
        values.push_back(SDL_GetJoystickAxisInitialState(open.joystick, axis, &initial)
                             ? SDL_GetJoystickAxis(open.joystick, axis)
                             : kNoValueYet);
      }
    }
  }
}

std::int32_t Input::baseline(SDL_JoystickID id, int axis) const {
  auto found = baselines_.find(id);
  if (found == baselines_.end() || axis < 0 || static_cast<std::size_t>(axis) >= found->second.size()) return 0;
  return found->second[static_cast<std::size_t>(axis)];
}

void Input::capture_event(const SDL_Event& event) {
  if (!capturing_) return;
  const bool steer = capture_control_ == kSteer;
  // Joystick events of a device open as a gamepad belong to the gamepad set only.
  auto from_gamepad = [&](SDL_JoystickID id) {
    auto found = devices_.find(id);
    return found != devices_.end() && found->second.gamepad;
  };

  switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
      const SDL_Scancode scancode = event.key.scancode;
      if (scancode == kEscape) {
        capturing_ = false;
        return;
      }
      const char* name = SDL_GetScancodeName(scancode);
      if (capture_device_ == InputDevice::Keyboard && !steer && scancode != SDL_SCANCODE_UNKNOWN &&
          !event.key.repeat && name && *name) {
        add_binding({BindingKind::Key, scancode});
      }
      return;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      if (capture_device_ == InputDevice::Gamepad && !steer) add_binding({BindingKind::GamepadButton, event.gbutton.button});
      return;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
      if (capture_device_ != InputDevice::Gamepad) return;
      const int axis = event.gaxis.axis;
      const std::int32_t movement = event.gaxis.value - baseline(event.gaxis.which, axis);
      if (std::abs(movement) < kAxisThreshold) return;
      if (is_trigger(axis)) {
        if (!steer) add_binding({BindingKind::GamepadAxis, axis});
      } else {
        add_binding({BindingKind::GamepadAxis, axis, 0, steer ? std::uint8_t{0} : half_towards(movement)});
      }
      return;
    }
    case SDL_EVENT_JOYSTICK_BUTTON_DOWN:
      if (capture_device_ == InputDevice::Joystick && !steer && !from_gamepad(event.jbutton.which)) {
        add_binding({BindingKind::JoystickButton, event.jbutton.button});
      }
      return;
    case SDL_EVENT_JOYSTICK_HAT_MOTION: {
      const std::uint8_t value = event.jhat.value;
      const bool pure = value == SDL_HAT_UP || value == SDL_HAT_RIGHT || value == SDL_HAT_DOWN || value == SDL_HAT_LEFT;
      if (capture_device_ == InputDevice::Joystick && !steer && !from_gamepad(event.jhat.which) && pure) {
        add_binding({BindingKind::JoystickHat, event.jhat.hat, value});
      }
      return;
    }
    case SDL_EVENT_JOYSTICK_AXIS_MOTION: {
      if (capture_device_ != InputDevice::Joystick || from_gamepad(event.jaxis.which)) return;
      const int axis = event.jaxis.axis;
      const std::int32_t rest = baseline(event.jaxis.which, axis);
      if (rest == kNoValueYet) {
        baselines_[event.jaxis.which][static_cast<std::size_t>(axis)] = event.jaxis.value;
        return;
      }
      const std::int32_t movement = event.jaxis.value - rest;
      if (std::abs(movement) < kAxisThreshold) return;
      Binding candidate{BindingKind::JoystickAxis, axis};
      if (!steer) {
        if (rest > kRestingAtEnd) {
          candidate.invert = 1;  // a pedal that reads highest when released
        } else if (rest >= -kRestingAtEnd) {
          candidate.half = half_towards(movement);  // a stick resting in the middle
        }
      }
      add_binding(candidate);
      return;
    }
    default:
      return;
  }
}

void Input::add_binding(const Binding& candidate) {
  std::vector<Binding>& list = config_.set(capture_device_).controls[capture_control_];
  if (std::find(list.begin(), list.end(), candidate) == list.end()) {
    list.push_back(candidate);
    dirty_ = true;
  }
  capturing_ = false;
}

}  // namespace launcher
