/*
 * Runs the controllers' back end while no game runs and exposes it to the controls page.
 * startInput sets SDL hints, makes a new Input, loads controls.toml, opens the devices and starts
 * a 16 ms timer; stop releases all of it, and reload is stop followed by startInput. Each poll
 * drains SDL's events into the Input, feeds controller captures and refreshes the list of
 * connected devices when one was added or removed. Edits pass editable(), then saveControls writes
 * the file and sets error_, and each path emits changed. Keyboard captures go through an
 * application-wide event filter that turns Qt key presses into SDL key-down events; whichever path
 * finishes a capture removes the filter and saves.
 */
#include "launcher/controls/controls.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJSEngine>
#include <QKeyEvent>
#include <QVariantMap>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "launcher/controls/controls_config.h"
#include "launcher/controls/input.h"
#include "launcher/controls/key_scancode.h"
#include "os/utf8.h"

namespace launcher {

Controls::Controls(const QString& path, QObject* parent) : QObject(parent), path_(path) {
  // The QML factory returns this pointer, so the object must exist before QML first asks for the
  // singleton.
  instance = this;
  // Precise: a coarse timer may stretch the period by 5 %, and a capture should react
  // within one period.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, &Controls::poll);
  startInput();
}

Controls::~Controls() {
  stop();
  if (instance == this) instance = nullptr;
}

Controls* Controls::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

void Controls::startInput() {
  // Controllers keep reporting while the window lacks focus, and SDL installs no handlers for the
  // process's signals.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  input_ = std::make_unique<Input>();
  error_.clear();
  std::string message;
  // Cleared on each start, so a reload after a restored backup can lift the protection.
  load_failed_ = false;
  if (!path_.isEmpty() && !input_->load(path_.toStdString(), &message)) {
    // Still there: it could not be moved aside, so it must not be saved over.
    load_failed_ = QFileInfo::exists(path_);
  }
  // A message may come even from a successful load and is shown; a failed open below replaces it.
  if (!message.empty()) error_ = QString::fromStdString(message);
  std::string why;
  if (!input_->open(&why)) error_ = "No controllers: " + QString::fromStdString(why);
  timer_.start();
  emit changed();
}

void Controls::start() {
  if (!input_) startInput();
}

void Controls::stop() {
  if (!input_) return;
  // The capture ends first, so the event filter is removed while input_ still exists.
  if (input_->is_capturing()) {
    endCapture();
    emit changed();
  }
  timer_.stop();
  input_.reset();
  // The next startInput starts these subsystems afresh through a new Input.
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMEPAD);
  connected_.clear();
  emit devicesChanged();
  emit changed();
}

void Controls::reload() {
  if (!input_) return;
  stop();
  startInput();
}

void Controls::poll() {
  if (!input_) return;
  bool devices_changed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    input_->handle_event(event);
    // Only additions and removals set the flag, so refreshDevices runs at most once a poll,
    // however many events came.
    devices_changed |= event.type == SDL_EVENT_JOYSTICK_ADDED || event.type == SDL_EVENT_JOYSTICK_REMOVED;
    // The keyboard's captures come from the window's key events only.
    if (input_->is_capturing() && device_ != 0) {
      input_->capture_event(event);
      // This event finished the capture.
      if (!input_->is_capturing()) {
        QCoreApplication::instance()->removeEventFilter(this);
        saveControls();
      }
    }
  }
  if (devices_changed) refreshDevices();
}

void Controls::refreshDevices() {
  QStringList names;
  int count = 0;
  if (SDL_JoystickID* ids = SDL_GetJoysticks(&count)) {
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_IsGamepad(ids[i]) ? SDL_GetGamepadNameForID(ids[i]) : SDL_GetJoystickNameForID(ids[i]);
      names << (name ? QString::fromUtf8(name) : QStringLiteral("Controller"));
    }
    SDL_free(ids);
  }
  // Same names in the same order: nothing to tell the page.
  if (names == connected_) return;
  connected_ = names;
  emit devicesChanged();
}

QVariantList Controls::rows() const {
  QVariantList rows;
  const InputDevice shown = device_of(device_);
  for (std::size_t control = 0; control < kControlCount; ++control) {
    // The keyboard page has no steering row: steering takes whole axes only, which a keyboard
    // lacks.
    if (control == kSteer && shown == InputDevice::Keyboard) continue;
    QStringList bindings;
    if (input_) {
      for (const std::string& text : input_->binding_texts(shown, control)) bindings << QString::fromStdString(text);
    }
    rows.append(QVariantMap{
        {"control", static_cast<int>(control)},
        {"name", QString::fromUtf8(control_key(control))},
        {"label", QString::fromUtf8(control_label(control))},
        {"axis", control_takes_axes(control)},
        {"bindings", bindings},
    });
  }
  return rows;
}

// -1 whenever no capture runs, because capturing_ keeps the last control after a capture ends.
int Controls::capturing() const { return input_ && input_->is_capturing() ? capturing_ : -1; }
// Without a back end these give the defaults of InputConfig; the deadzone reads as 0.
double Controls::forceFeedback() const { return input_ ? input_->force_feedback_strength() : 1.0; }
double Controls::steerSpeed() const { return input_ ? input_->steering_speed() : 4.0; }
double Controls::deadzone() const { return input_ ? input_->deadzone(device_of(device_)) : 0.0; }
bool Controls::backgroundInput() const { return input_ && input_->background_input(); }

void Controls::setDevice(int device) {
  // Any number past 2 selects the joystick set, as device_of does: 5 becomes 2.
  device = std::clamp(device, 0, 2);
  if (device == device_) return;
  // A capture belongs to the old device's set, so it ends before the switch.
  if (input_ && input_->is_capturing()) endCapture();
  device_ = device;
  emit changed();
}

void Controls::setForceFeedback(double value) {
  // The value is refused; the signal makes the page read the unchanged value back and reset its
  // control.
  if (!editable()) {
    emit changed();
    return;
  }
  input_->set_force_feedback_strength(static_cast<float>(value));
  saveControls();
}

void Controls::setSteerSpeed(double value) {
  if (!editable()) {
    emit changed();
    return;
  }
  input_->set_steering_speed(static_cast<float>(value));
  saveControls();
}

void Controls::setDeadzone(double value) {
  if (!editable()) {
    emit changed();
    return;
  }
  input_->set_deadzone(device_of(device_), static_cast<float>(value));
  saveControls();
}

void Controls::setBackgroundInput(bool value) {
  if (!editable()) {
    emit changed();
    return;
  }
  input_->set_background_input(value);
  saveControls();
}

void Controls::startCapture(int control) {
  if (control < 0 || static_cast<std::size_t>(control) >= kControlCount) return;
  // When edits are refused only the signal goes out, and capturing() stays -1.
  if (editable()) {
    input_->start_capture(device_of(device_), static_cast<std::uint64_t>(control));
    capturing_ = control;
    QCoreApplication::instance()->installEventFilter(this);
  }
  emit changed();
}

void Controls::cancelCapture() {
  if (!input_ || !input_->is_capturing()) return;
  endCapture();
  emit changed();
}

void Controls::endCapture() {
  input_->cancel_capture();
  QCoreApplication::instance()->removeEventFilter(this);
}

void Controls::removeBinding(int control, int index) {
  if (control < 0 || index < 0) return;
  if (!editable()) {
    emit changed();
    return;
  }
  input_->remove_binding(device_of(device_), static_cast<std::uint64_t>(control), static_cast<std::uint64_t>(index));
  saveControls();
}

void Controls::restoreDefaults() {
  if (!input_) return;
  if (input_->is_capturing()) cancelCapture();
  QString not_kept;
  // The user asked for defaults while the file that failed to load is protected, so it is moved
  // aside first.
  if (load_failed_) {
    // Defaults go over the file the user asked to replace; when it cannot be kept
    // aside first, say so.
    const std::string path = path_.toStdString();
    std::error_code code;
    std::filesystem::rename(os::utf8_path(path), os::utf8_path(path + ".bad"), code);
    // A file already gone needs no message.
    if (code && code != std::errc::no_such_file_or_directory) {
      not_kept = QString::fromStdString("cannot keep " + path + " as controls.toml.bad: " + code.message() +
                                        "; the default controls were written over it");
    }
    // Cleared so that saveControls below writes the defaults.
    load_failed_ = false;
  }
  input_->restore_defaults();
  saveControls(not_kept);
}

void Controls::saveControls(const QString& earlier) {
  // The protected file is never written over.
  if (load_failed_) return;
  QString failure;
  if (input_ && !path_.isEmpty()) {
    std::string why;
    if (!input_->save(&why)) failure = QString::fromStdString(why);
  }
  // The rename message comes first, then the save failure on its own line.
  if (earlier.isEmpty()) {
    error_ = failure;
  } else {
    error_ = failure.isEmpty() ? earlier : earlier + "\n" + failure;
  }
  emit changed();
}

bool Controls::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // ShortcutOverride is taken too, so no shortcut fires while a key is captured.
  const bool key_event = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
  if (!input_ || !input_->is_capturing() || !key_event) return QObject::eventFilter(watched, event);
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape gets SDL's Escape scancode directly; other keys go through scancode_of_key_event.
    const std::uint32_t scancode = key->key() == Qt::Key_Escape ? std::uint32_t{SDL_SCANCODE_ESCAPE}
                                                                 : scancode_of_key_event(*key);
    // A key without a scancode is ignored, yet the event is still swallowed below.
    if (scancode != 0) {
      SDL_Event down{};
      down.type = SDL_EVENT_KEY_DOWN;
      down.key.scancode = static_cast<SDL_Scancode>(scancode);
      down.key.down = true;
      down.key.repeat = key->isAutoRepeat();
      input_->capture_event(down);
      if (!input_->is_capturing()) {
        QCoreApplication::instance()->removeEventFilter(this);
        saveControls();
      }
    }
  }
  // Every key event, releases and repeats included, stops here while a capture runs.
  return true;
}

}  // namespace launcher
