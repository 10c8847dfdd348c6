// The input back end behind the Controls object: the controls configuration with its
// file, every connected controller kept open through SDL, their force feedback, and
// the capture that turns the next input into a binding. It lives only while no game
// runs; all of it runs on the GUI thread.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "launcher/controls/controls_config.h"

namespace launcher {

struct OpenDevice {
  SDL_Gamepad* gamepad = nullptr;  // null for a device that is not a gamepad
  SDL_Joystick* joystick = nullptr;
  SDL_Haptic* haptic = nullptr;
  int spring_effect = -1;
  int friction_effect = -1;
  int constant_effect = -1;
  // The levels last sent; -2 is none a level can take, so the first apply sends.
  float last_spring = -2.0f;
  float last_friction = -2.0f;
  float last_constant = -2.0f;
};

class Input {
 public:
  Input() = default;
  // Closes every open device. Quitting SDL's subsystems is the owner's task.
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The file (input_file.cpp).

  // Reads controls.toml over the default configuration. A missing file is first
  // written from the default text. False, with the reason in `error`, when the file
  // is not valid TOML (then it is moved aside as controls.toml.bad, or, when that
  // fails, protected from being saved over), when it exists but cannot be read (also
  // protected), or when the missing file could not be written. Warnings about
  // unknown inputs come with true.
  bool load(const std::string& path, std::string* error);
  // Writes the whole file when the configuration changed since it was loaded or
  // saved; true also when there was nothing to write or saving is blocked.
  bool save(std::string* error);
  // Puts the default configuration in force and lifts a save block; the caller saves.
  void restore_defaults();

  const InputConfig& config() const { return config_; }
  bool dirty() const { return dirty_; }
  bool save_blocked() const { return save_blocked_; }

  // Devices (input_devices.cpp).

  // Starts SDL's joystick, gamepad and haptic subsystems. Devices are opened from
  // the device-added events that SDL then sends.
  bool open(std::string* error);
  void handle_event(const SDL_Event& event);
  void open_device(SDL_JoystickID id);
  void close_device(SDL_JoystickID id);
  const std::map<SDL_JoystickID, OpenDevice>& devices() const { return devices_; }

  // Capture (input_capture.cpp).

  void start_capture(InputDevice device, std::uint64_t control);
  void cancel_capture() { capturing_ = false; }
  bool is_capturing() const { return capturing_; }
  // Offers one event to a running capture; afterwards is_capturing() tells whether
  // the capture ended.
  void capture_event(const SDL_Event& event);

  // Reading and editing the configuration (input_config.cpp).

  std::vector<std::string> binding_texts(InputDevice device, std::uint64_t control) const;
  void remove_binding(InputDevice device, std::uint64_t control, std::uint64_t index);
  float steering_speed() const { return config_.steering_speed; }
  float force_feedback_strength() const { return config_.force_feedback_strength; }
  bool background_input() const { return config_.background_input; }
  float deadzone(InputDevice device) const { return config_.set(device).deadzone; }
  void set_steering_speed(float value);
  void set_force_feedback_strength(float value);
  void set_deadzone(InputDevice device, float value);
  void set_background_input(bool value);

 private:
  void setup_force_feedback(OpenDevice& device);
  void apply_force_feedback(OpenDevice& device);
  void add_binding(const Binding& candidate);
  std::int32_t baseline(SDL_JoystickID id, int axis) const;

  InputConfig config_;
  std::string path_;
  bool dirty_ = false;
  bool save_blocked_ = false;

  std::map<SDL_JoystickID, OpenDevice> devices_;

  bool capturing_ = false;
  InputDevice capture_device_ = InputDevice::Keyboard;
  std::uint64_t capture_control_ = 0;
  std::map<SDL_JoystickID, std::vector<std::int32_t>> baselines_;

  // The force the launcher asks of wheels: none, so the effects are set to rest.
  std::uint16_t spring_request_ = 0;
  std::uint16_t friction_request_ = 0;
  std::uint16_t constant_request_ = 0;  // 0 none; otherwise 32768 is the centre
};

// Sets SDL's hint that keeps controller events coming while the window is in the
// background.
void set_background_events_hint(bool on);

}  // namespace launcher
