// The back end's file: loading controls.toml over the defaults, saving it whole, and
// restoring the defaults.
#include <filesystem>
#include <system_error>

#include "launcher/controls/controls_file.h"
#include "launcher/controls/input.h"
#include "os/atomic_write.h"
#include "os/read_file.h"
#include "os/utf8.h"

namespace launcher {

void set_background_events_hint(bool on) { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, on ? "1" : "0"); }

bool Input::load(const std::string& path, std::string* error) {
  path_ = path;
  dirty_ = false;
  config_ = default_controls();
  bool ok = true;

  std::string text;
  std::string why;
  switch (os::read_file_if_present(path, &text, &why)) {
    case os::ReadStatus::kMissing:
      // Written whole or not at all: a game that starts now must never read half a file.
      text = kDefaultControls;
      if (!os::write_file_atomically(path, text.data(), text.size(), &why)) {
        if (error) *error = why;
        ok = false;
      }
      break;
    case os::ReadStatus::kFailed:
      // It is there and may hold the user's bindings: use the defaults, but never
      // save them over it.
      save_blocked_ = true;
      if (error) *error = why;
      set_background_events_hint(config_.background_input);
      return false;
    case os::ReadStatus::kRead:
      break;
  }

  std::string warnings;
  if (parse_controls(text, config_, warnings)) {
    if (!warnings.empty() && error) *error = path + ": " + warnings;
  } else {
    std::error_code code;
    std::filesystem::rename(os::utf8_path(path), os::utf8_path(path + ".bad"), code);
    if (!code) {
      dirty_ = true;  // the next save writes the defaults back
      if (error) *error = path + ": " + warnings + ". It was kept as controls.toml.bad; the default controls are used.";
    } else {
      save_blocked_ = true;
      if (error) {
        *error = path + ": " + warnings +
                 ". The default controls are used, and changes are not saved until it is fixed.";
      }
    }
    ok = false;
  }
  set_background_events_hint(config_.background_input);
  return ok;
}

bool Input::save(std::string* error) {
  if (!dirty_ || path_.empty() || save_blocked_) return true;
  const std::string text = controls_text(config_);
  if (!os::write_file_atomically(path_, text.data(), text.size(), error)) return false;
  dirty_ = false;
  return true;
}

void Input::restore_defaults() {
  config_ = default_controls();
  set_background_events_hint(config_.background_input);
  save_blocked_ = false;
  dirty_ = true;
}

}  // namespace launcher
