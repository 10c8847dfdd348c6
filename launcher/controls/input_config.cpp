// Reading and editing the configuration in force; every change marks it for saving.
#include <algorithm>
#include <cmath>

#include "launcher/controls/controls_file.h"
#include "launcher/controls/input.h"

namespace launcher {

// Gives one text per binding in list order, including empty ones for bindings SDL cannot name, so
// position i here is the index that remove_binding takes.
std::vector<std::string> Input::binding_texts(InputDevice device, std::uint64_t control) const {
  std::vector<std::string> texts;
  if (control >= kControlCount) return texts;
  for (const Binding& binding : config_.set(device).controls[control]) texts.push_back(binding_text(binding));
  return texts;
}

// An out-of-range control or index does nothing and leaves dirty_ as it was.
void Input::remove_binding(InputDevice device, std::uint64_t control, std::uint64_t index) {
  if (control >= kControlCount) return;
  std::vector<Binding>& list = config_.set(device).controls[control];
  if (index >= list.size()) return;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  dirty_ = true;
}

// NaN and infinity are ignored. The 0.1 floor matches the reader's, and setting an equal value
// does not mark the configuration dirty.
void Input::set_steering_speed(float value) {
  if (!std::isfinite(value)) return;
  value = std::max(value, 0.1f);
  if (value == config_.steering_speed) return;
  config_.steering_speed = value;
  dirty_ = true;
}

void Input::set_force_feedback_strength(float value) {
  if (!std::isfinite(value)) return;
  value = std::clamp(value, 0.0f, 2.0f);
  if (value == config_.force_feedback_strength) return;
  config_.force_feedback_strength = value;
  dirty_ = true;
  // Sends the new strength to every open device at once; apply_force_feedback updates only the
  // levels that changed.
  for (auto& [id, device] : devices_) apply_force_feedback(device);
}

void Input::set_deadzone(InputDevice device, float value) {
  if (!std::isfinite(value)) return;
  value = std::clamp(value, 0.0f, 0.9f);
  float& deadzone = config_.set(device).deadzone;
  if (value == deadzone) return;
  deadzone = value;
  dirty_ = true;
}

void Input::set_background_input(bool value) {
  if (value == config_.background_input) return;
  config_.background_input = value;
  // Takes effect right away through SDL's hint, besides being saved with the file.
  set_background_events_hint(value);
  dirty_ = true;
}

}  // namespace launcher
