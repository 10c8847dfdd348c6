// The back end's devices: every connected controller kept open, with its force
// feedback set to rest (the launcher asks no force of its own).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "launcher/controls/input.h"

namespace launcher {
namespace {

// A condition effect (spring or friction) on the steering axis, lasting until
// stopped, at the given coefficient.
SDL_HapticEffect condition_effect(Uint16 type, Sint16 coefficient) {
  // Full saturation and the same coefficient on both sides give a force that is alike in both
  // steering directions; a coefficient of 0 gives none.
  SDL_HapticEffect effect{};
  effect.condition.type = type;
  effect.condition.direction.type = SDL_HAPTIC_STEERING_AXIS;
  effect.condition.length = SDL_HAPTIC_INFINITY;
  effect.condition.right_sat[0] = 0xFFFF;
  effect.condition.left_sat[0] = 0xFFFF;
  effect.condition.right_coeff[0] = coefficient;
  effect.condition.left_coeff[0] = coefficient;
  return effect;
}

SDL_HapticEffect constant_effect(Sint16 level) {
  SDL_HapticEffect effect{};
  effect.constant.type = SDL_HAPTIC_CONSTANT;
  effect.constant.direction.type = SDL_HAPTIC_STEERING_AXIS;
  effect.constant.length = SDL_HAPTIC_INFINITY;
  effect.constant.level = level;
  return effect;
}

// Runs the effect once; with its infinite length it lasts until stopped. Any failure is stored as
// -1, which the rest of this code reads as "no such effect".
int create_and_run(SDL_Haptic* haptic, const SDL_HapticEffect& effect) {
  int id = SDL_CreateHapticEffect(haptic, &effect);
  if (id >= 0) SDL_RunHapticEffect(haptic, id, 1);
  return id < 0 ? -1 : id;
}

// Whether a level must be sent again: it changed, or one of the two is not a number.
bool differs(float level, float last) { return std::isnan(level) || std::isnan(last) || level != last; }

}  // namespace

// close_device erases the entry it closes, so the map shrinks on each pass and the loop ends.
Input::~Input() {
  while (!devices_.empty()) close_device(devices_.begin()->first);
}

bool Input::open(std::string* error) {
  if (!SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD)) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // Its result is ignored: without haptics a device is still opened and used, only with no force
  // effects.
  SDL_InitSubSystem(SDL_INIT_HAPTIC);  // wheels without force feedback work all the same
  return true;
}

void Input::handle_event(const SDL_Event& event) {
  if (event.type == SDL_EVENT_JOYSTICK_ADDED) open_device(event.jdevice.which);
  if (event.type == SDL_EVENT_JOYSTICK_REMOVED) close_device(event.jdevice.which);
}

void Input::open_device(SDL_JoystickID id) {
  // A repeated added event for an open device is ignored, so a device is never opened twice.
  if (devices_.count(id)) return;
  OpenDevice device;
  const char* name = nullptr;
  if (SDL_IsGamepad(id)) {
    device.gamepad = SDL_OpenGamepad(id);
    if (!device.gamepad) return;
    // This joystick comes from the gamepad, so close_device closes only the gamepad in this case.
    device.joystick = SDL_GetGamepadJoystick(device.gamepad);
    if (!device.joystick) {
      SDL_CloseGamepad(device.gamepad);
      return;
    }
    name = SDL_GetGamepadName(device.gamepad);
  } else {
    device.joystick = SDL_OpenJoystick(id);
    if (!device.joystick) return;
    name = SDL_GetJoystickName(device.joystick);
  }
  std::fprintf(stderr, "[input] %s connected: %s\n", device.gamepad ? "gamepad" : "joystick", name ? name : "?");
  // A null haptic leaves all three effect ids at -1, which sends apply_force_feedback down the
  // rumble path.
  device.haptic = SDL_OpenHapticFromJoystick(device.joystick);
  if (device.haptic) setup_force_feedback(device);
  // Applied to the copy stored in the map, so the last_* levels it records are the ones later
  // calls compare against.
  apply_force_feedback(devices_.emplace(id, device).first->second);
}

void Input::close_device(SDL_JoystickID id) {
  auto found = devices_.find(id);
  if (found == devices_.end()) return;
  OpenDevice& device = found->second;
  // The haptic is closed before the joystick or gamepad it was opened from.
  if (device.haptic) SDL_CloseHaptic(device.haptic);
  if (device.gamepad) {
    SDL_CloseGamepad(device.gamepad);
  } else {
    SDL_CloseJoystick(device.joystick);
  }
  devices_.erase(found);
}

void Input::setup_force_feedback(OpenDevice& device) {
  const Uint32 features = SDL_GetHapticFeatures(device.haptic);
  // With autocenter off and gain at 100, the force comes only from the three effects created
  // below.
  if (features & SDL_HAPTIC_AUTOCENTER) SDL_SetHapticAutocenter(device.haptic, 0);
  if (features & SDL_HAPTIC_GAIN) SDL_SetHapticGain(device.haptic, 100);
  if (features & SDL_HAPTIC_SPRING) device.spring_effect = create_and_run(device.haptic, condition_effect(SDL_HAPTIC_SPRING, 0));
  if (features & SDL_HAPTIC_FRICTION) {
    device.friction_effect = create_and_run(device.haptic, condition_effect(SDL_HAPTIC_FRICTION, 0));
  }
  if (features & SDL_HAPTIC_CONSTANT) device.constant_effect = create_and_run(device.haptic, constant_effect(0));
  if (device.spring_effect >= 0 || device.friction_effect >= 0 || device.constant_effect >= 0) {
    std::fprintf(stderr, "[input] force feedback:%s%s%s\n", device.spring_effect >= 0 ? " spring" : "",
                 device.friction_effect >= 0 ? " friction" : "", device.constant_effect >= 0 ? " torque" : "");
  }
}

void Input::apply_force_feedback(OpenDevice& device) {
  const float strength = config_.force_feedback_strength;
  // Requests are mapped to fractions of strength, e.g. strength 1 and a request of 16384 give
  // about 0.5. For the constant effect, 32768 is 0 and 65535 is 1. With all requests at 0, every
  // level is 0.
  const float spring = std::clamp(strength * spring_request_ / 32767.0f, 0.0f, 1.0f);
  const float friction = std::clamp(strength * friction_request_ / 32767.0f, 0.0f, 1.0f);
  const float constant =
      constant_request_ == 0 ? 0.0f : std::clamp(strength * (constant_request_ - 32768) / 32767.0f, -1.0f, 1.0f);

  const bool has_effects = device.spring_effect >= 0 || device.friction_effect >= 0 || device.constant_effect >= 0;
  // A device with at least one effect returns after this block, so it is never rumbled by the code
  // below.
  if (device.haptic && has_effects) {
    // On the first call last_spring is -2, which no clamped level equals, so the effect is always
    // sent once.
    if (device.spring_effect >= 0 && differs(spring, device.last_spring)) {
      SDL_HapticEffect effect = condition_effect(SDL_HAPTIC_SPRING, static_cast<Sint16>(spring * 32767));
      SDL_UpdateHapticEffect(device.haptic, device.spring_effect, &effect);
      device.last_spring = spring;
    }
    if (device.friction_effect >= 0 && differs(friction, device.last_friction)) {
      SDL_HapticEffect effect = condition_effect(SDL_HAPTIC_FRICTION, static_cast<Sint16>(friction * 32767));
      SDL_UpdateHapticEffect(device.haptic, device.friction_effect, &effect);
      device.last_friction = friction;
    }
    if (device.constant_effect >= 0 && differs(constant, device.last_constant)) {
      SDL_HapticEffect effect = constant_effect(static_cast<Sint16>(constant * 32767));
      SDL_UpdateHapticEffect(device.haptic, device.constant_effect, &effect);
      device.last_constant = constant;
    }
    return;
  }
  if (device.gamepad && config_.rumble) {
    // The low-frequency motor gets twice the constant level, capped at full, and the
    // high-frequency motor half of that; e.g. 0.25 gives 32767 and 16383 for 250 ms. With zero
    // intensity the duration is 0 too.
    const auto intensity = static_cast<Uint16>(std::min(1.0f, 2.0f * std::fabs(constant)) * 65535);
    SDL_RumbleGamepad(device.gamepad, intensity, intensity / 2, intensity ? 250 : 0);
  }
}

}  // namespace launcher
