// The Controls object with SDL's virtual controllers: a gamepad and a wheel that SDL
// reports like real ones, driven by the test while the object polls them.
#include "launcher/controls/controls.h"

#include <SDL3/SDL.h>

#include "support/virtual_controller.h"
#include <linux/input-event-codes.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "launcher/controls/controls_file.h"
#include "support/file_writes.h"

using launcher::Controls;
using testing_support::FileWrites;

namespace {

// Device indices as setDevice and device() take them.
constexpr int kKeyboard = 0, kGamepad = 1, kJoystick = 2;
// Control indices as the rows report them under "control", with steer at 0.
constexpr int kSteer = 0, kSteerLeft = 1, kGas = 3, kBrake = 4, kItem = 5, kCancel = 6, kCoin = 8, kTest = 9,
              kPause = 11;

// Every event SDL queues, as the poll pumps it; a test waits on it to know that the
// poll has handled an input.
struct Seen {
  Uint32 type;
  SDL_JoystickID which;
  int index;
  int value;
};
// Filled by record, and emptied by init and after each applied step.
std::vector<Seen> g_seen;

// Event watch that keeps joystick axis, button and hat events with their device, index and value.
// A button's value is stored as 0, since the event type already tells down from up; other events
// are not recorded.
bool SDLCALL record(void*, SDL_Event* event) {
  switch (event->type) {
    case SDL_EVENT_JOYSTICK_AXIS_MOTION:
      g_seen.push_back({event->type, event->jaxis.which, event->jaxis.axis, event->jaxis.value});
      break;
    case SDL_EVENT_JOYSTICK_BUTTON_DOWN:
    case SDL_EVENT_JOYSTICK_BUTTON_UP:
      g_seen.push_back({event->type, event->jbutton.which, event->jbutton.button, 0});
      break;
    case SDL_EVENT_JOYSTICK_HAT_MOTION:
      g_seen.push_back({event->type, event->jhat.which, event->jhat.hat, event->jhat.value});
      break;
    default:
      break;
  }
  return true;
}

// Exact match on all four fields; for buttons the value to pass is 0.
bool seen(Uint32 type, SDL_JoystickID which, int index, int value) {
  for (const Seen& s : g_seen)
    if (s.type == type && s.which == which && s.index == index && s.value == value) return true;
  return false;
}

SDL_JoystickID attach(SDL_JoystickType type, const char* name) { return attach_virtual_controller(type, name); }

// One input of a virtual device, applied and then awaited until the poll has taken it.
// Each must change the input: SDL reports changes only.
struct Step {
  enum Kind { kAxis, kButton, kHat } kind;
  bool on_pad;  // the gamepad, else the wheel
  int index;
  int value;
};

// Returns an empty array when the file cannot be opened, for instance when it does not exist.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Truncates, so a shorter text fully replaces the old file.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Finds the row by its "control" value rather than by position, since the keyboard has no steering
// row. A control without a row gives an empty list.
QStringList bindings_of(const Controls& controls, int control) {
  for (const QVariant& row : controls.rows()) {
    const QVariantMap map = row.toMap();
    if (map["control"].toInt() == control) return map["bindings"].toStringList();
  }
  return {};
}

// The native scan code is the evdev code plus 8, the offset X11 keycodes carry over evdev.
QKeyEvent key_press(Qt::Key key, int evdev_code, bool repeat = false) {
  return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, static_cast<quint32>(evdev_code + 8), 0, 0, QString(),
                   repeat);
}

// Counts the key events that reach it.
class KeyReceiver : public QObject {
 public:
  int keys = 0;
  // Stands in for the page: while a capture takes the key events, keys stays unchanged.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) ++keys;
    return QObject::event(event);
  }
};

}  // namespace

class ControlsTest : public QObject {
  Q_OBJECT

 private:
  // Holds controls.toml and its .bad sibling for every test.
  QTemporaryDir dir_;
  // IDs of the most recently attached virtual devices, which apply uses.
  SDL_JoystickID pad_ = 0, wheel_ = 0;

  QString path() const { return dir_.filePath("controls.toml"); }

  void apply(const Step& step) {
    const SDL_JoystickID id = step.on_pad ? pad_ : wheel_;
    // The lookup finds only a joystick that is open, so a null result means the object does not
    // hold this device.
    SDL_Joystick* joystick = SDL_GetJoystickFromID(id);
    QVERIFY2(joystick, "the object keeps the device open");
    switch (step.kind) {
      case Step::kAxis:
        SDL_SetJoystickVirtualAxis(joystick, step.index, static_cast<Sint16>(step.value));
        // Spins the Qt event loop until the watch has recorded the change, which happens once the
        // object's poll pumps SDL events.
        QTRY_VERIFY(seen(SDL_EVENT_JOYSTICK_AXIS_MOTION, id, step.index, step.value));
        break;
      case Step::kButton:
        SDL_SetJoystickVirtualButton(joystick, step.index, step.value != 0);
        QTRY_VERIFY(seen(step.value ? SDL_EVENT_JOYSTICK_BUTTON_DOWN : SDL_EVENT_JOYSTICK_BUTTON_UP, id, step.index, 0));
        break;
      case Step::kHat:
        SDL_SetJoystickVirtualHat(joystick, step.index, static_cast<Uint8>(step.value));
        QTRY_VERIFY(seen(SDL_EVENT_JOYSTICK_HAT_MOTION, id, step.index, step.value));
        break;
    }
    // Clearing keeps an earlier record from satisfying the wait for a later step with the same
    // values.
    g_seen.clear();
  }

  // Attaches the gamepad and the wheel and waits until the object has opened both.
  void attachBoth(Controls& controls) {
    // One devicesChanged per device shows that each attach is reported exactly once.
    QSignalSpy devices(&controls, &Controls::devicesChanged);
    pad_ = attach(SDL_JOYSTICK_TYPE_GAMEPAD, "Virtual Pad");
    QTRY_COMPARE(controls.connected(), QStringList({"Virtual Pad"}));
    QCOMPARE(devices.count(), 1);
    wheel_ = attach(SDL_JOYSTICK_TYPE_WHEEL, "Virtual Wheel");
    QTRY_COMPARE(controls.connected(), QStringList({"Virtual Pad", "Virtual Wheel"}));
    QCOMPARE(devices.count(), 2);
    // SDL treats the pad as a gamepad and the wheel as a plain joystick, which decides which set
    // their inputs can bind in.
    QVERIFY(SDL_IsGamepad(pad_));
    QVERIFY(!SDL_IsGamepad(wheel_));
  }

 private slots:
  void initTestCase() {
    // Held for the whole test, so that the event watch outlives the object's stops.
    QVERIFY(SDL_InitSubSystem(SDL_INIT_EVENTS));
    SDL_AddEventWatch(record, nullptr);
  }

  void init() {
    // Each test starts with neither the file nor a kept copy, so the constructor writes the
    // defaults afresh.
    QFile::remove(path());
    QFile::remove(path() + ".bad");
    g_seen.clear();
  }

  void controllersAppearOnceAndVanishWhenDetached() {
    Controls controls(path());
    QCOMPARE(Controls::instance, &controls);
    QCOMPARE(controls.error(), QString());
    // Constructing with a missing file writes the default text byte for byte.
    QCOMPARE(read_all(path()), QByteArray(launcher::kDefaultControls.data(), launcher::kDefaultControls.size()));
    attachBoth(controls);

    // A poll that drains events but sees no device come or go says nothing.
    QSignalSpy devices(&controls, &Controls::devicesChanged);
    // An axis move on the wheel makes the poll drain events without any device coming or going.
    apply({Step::kAxis, false, 0, 1000});
    QCOMPARE(devices.count(), 0);

    SDL_DetachVirtualJoystick(pad_);
    QTRY_COMPARE(controls.connected(), QStringList({"Virtual Wheel"}));
    SDL_DetachVirtualJoystick(wheel_);
    QTRY_COMPARE(controls.connected(), QStringList());
    QCOMPARE(devices.count(), 2);
  }

  void capturesFollowTheRulesOfEachKindOfDevice() {
    struct Case {
      const char* what;
      int device;
      int control;
      std::vector<Step> rest;   // where the inputs rest before the capture starts
      std::vector<Step> steps;  // the last one ends the capture
      const char* added;        // null: the capture ends without a new binding
    };
    // Cases run in order on one object with the same devices, so bindings and input positions
    // carry over between them. The rest steps move inputs away from where earlier cases left them,
    // since an unchanged value would give no event to wait for. In the stick case, 15999 leaves
    // the capture running and -16000 binds the lower half. button0 already sits in the joystick
    // item defaults, so pressing it ends that capture with nothing added.
    const Case cases[] = {
        {"a pedal resting at its minimum binds the whole axis", kJoystick, kGas,
         {{Step::kAxis, false, 1, -32768}}, {{Step::kAxis, false, 1, 32767}}, "axis1"},
        {"a pedal resting at its maximum binds the axis turned around", kJoystick, kBrake,
         {{Step::kAxis, false, 2, 32767}}, {{Step::kAxis, false, 2, -32768}}, "-axis2"},
        {"a centred stick binds the half it moves to, from 16000 on", kJoystick, kItem,
         {}, {{Step::kAxis, false, 0, 15999}, {Step::kAxis, false, 0, -16000}}, "axis0-"},
        {"steering refuses buttons and hats and takes a whole axis", kJoystick, kSteer,
         {},
         {{Step::kButton, false, 3, 1}, {Step::kHat, false, 0, SDL_HAT_UP}, {Step::kAxis, false, 3, -30000}}, "axis3"},
        {"a diagonal or centred hat binds nothing, a pure direction does", kJoystick, kCancel,
         {{Step::kHat, false, 0, SDL_HAT_CENTERED}, {Step::kButton, false, 3, 0}},
         {{Step::kHat, false, 0, SDL_HAT_RIGHTUP}, {Step::kHat, false, 0, SDL_HAT_CENTERED},
          {Step::kHat, false, 0, SDL_HAT_DOWN}},
         "hat0down"},
        {"a wheel button", kJoystick, kCoin, {}, {{Step::kButton, false, 4, 1}}, "button4"},
        {"a button already bound ends the capture and adds nothing", kJoystick, kItem,
         {{Step::kButton, false, 4, 0}}, {{Step::kButton, false, 0, 1}}, nullptr},
        {"a gamepad's own joystick events never bind in the joystick set", kJoystick, kTest,
         {{Step::kButton, false, 0, 0}},
         {{Step::kAxis, true, 3, 30000}, {Step::kButton, true, SDL_GAMEPAD_BUTTON_SOUTH, 1},
          {Step::kButton, false, 5, 1}},
         "button5"},
        {"a trigger binds its whole axis", kGamepad, kCoin,
         {{Step::kAxis, true, 3, 0}, {Step::kButton, true, SDL_GAMEPAD_BUTTON_SOUTH, 0}, {Step::kButton, false, 5, 0}},
         {{Step::kAxis, true, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767}}, "righttrigger"},
        {"gamepad steering refuses buttons and triggers and takes a whole stick", kGamepad, kSteer,
         {{Step::kAxis, true, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, -32768}},
         {{Step::kButton, true, SDL_GAMEPAD_BUTTON_WEST, 1}, {Step::kAxis, true, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 32767},
          {Step::kAxis, true, SDL_GAMEPAD_AXIS_RIGHTX, -20000}},
         "rightx"},
        {"a stick binds the half it moves to", kGamepad, kSteerLeft,
         {{Step::kButton, true, SDL_GAMEPAD_BUTTON_WEST, 0}, {Step::kAxis, true, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -32768}},
         {{Step::kAxis, true, SDL_GAMEPAD_AXIS_LEFTY, 20000}}, "lefty+"},
        {"a gamepad button by its position name", kGamepad, kItem, {},
         {{Step::kButton, true, SDL_GAMEPAD_BUTTON_WEST, 1}}, "x"},
    };

    Controls controls(path());
    attachBoth(controls);
    for (const Case& c : cases) {
      // Rest steps run before the device is chosen and the capture starts, so they cannot end a
      // capture.
      for (const Step& step : c.rest) apply(step);
      controls.setDevice(c.device);
      const QStringList before = bindings_of(controls, c.control);
      const QByteArray file_before = read_all(path());
      // The test expects exactly one write of controls.toml when a binding is added, and none
      // otherwise.
      FileWrites writes(dir_.path().toStdString(), "controls.toml");
      QSignalSpy changed(&controls, &Controls::changed);
      controls.startCapture(c.control);
      QCOMPARE(controls.capturing(), c.control);
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        apply(c.steps[i]);
        // Every step but the last must leave the capture running.
        if (i + 1 < c.steps.size()) QVERIFY2(controls.capturing() == c.control, c.what);
      }
      QVERIFY2(controls.capturing() == -1, c.what);
      QVERIFY(changed.count() >= 2);  // the start, and the save at the end
      const QStringList after = bindings_of(controls, c.control);
      if (c.added) {
        QCOMPARE(after, before + QStringList{c.added});
        QCOMPARE(writes.take(), 1);
        // A new binding goes to the end of its list, right before the closing bracket.
        QVERIFY2(read_all(path()).contains(QByteArray("\"") + c.added + "\"]\n"), c.what);
      } else {
        QCOMPARE(after, before);
        QCOMPARE(writes.take(), 0);
        QCOMPARE(read_all(path()), file_before);
      }
      QCOMPARE(controls.error(), QString());
    }
  }

  void aWheelAxisWithoutAValueYetTakesItsFirstMotionAsWhereItRests() {
    Controls controls(path());
    wheel_ = attach(SDL_JOYSTICK_TYPE_WHEEL, "Fresh Wheel");
    QTRY_COMPARE(controls.connected(), QStringList({"Fresh Wheel"}));
    controls.setDevice(kJoystick);
    // The wheel is freshly attached, so its axis has no value yet when the capture starts.
    controls.startCapture(kGas);
    // SDL reports the axes first when one of them moves: a pedal at rest, pressed down.
    apply({Step::kAxis, false, 1, -32768});
    // The first motion only counts as where the pedal rests, so the capture goes on; pressing it
    // to the other end binds the whole axis.
    QCOMPARE(controls.capturing(), kGas);
    apply({Step::kAxis, false, 1, 32767});
    QCOMPARE(controls.capturing(), -1);
    QCOMPARE(bindings_of(controls, kGas), QStringList({"axis1"}));
    // Detached so that later tests start without this wheel.
    SDL_DetachVirtualJoystick(wheel_);
  }

  void keyboardCaptureTakesTheWindowsKeyPress() {
    Controls controls(path());
    KeyReceiver page;
    controls.setDevice(kKeyboard);
    // Twelve rows here against the gamepad's thirteen.
    QCOMPARE(controls.rows().size(), 12);  // no steering row on the keyboard

    controls.startCapture(kGas);
    QKeyEvent repeat = key_press(Qt::Key_L, KEY_L, true);
    QCoreApplication::sendEvent(&page, &repeat);
    QCOMPARE(controls.capturing(), kGas);  // a held key's repeats are not a press
    QKeyEvent made_up(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);  // no physical key behind it
    QCoreApplication::sendEvent(&page, &made_up);
    QCOMPARE(controls.capturing(), kGas);
    QKeyEvent press = key_press(Qt::Key_L, KEY_L);
    QCoreApplication::sendEvent(&page, &press);
    QCOMPARE(controls.capturing(), -1);
    // The new key goes after the defaults Up and W and is saved at once.
    QCOMPARE(bindings_of(controls, kGas), QStringList({"Up", "W", "L"}));
    QVERIFY(read_all(path()).contains("\ngas = [\"Up\", \"W\", \"L\"]\n"));
    QCOMPARE(controls.error(), QString());
    QCOMPARE(page.keys, 0);  // nothing reached the page while capturing

    // Tab and Enter are captured too; none of them moves the focus or presses a button.
    controls.startCapture(kBrake);
    // The override must be handled, so that Tab comes through as a key press instead of moving the
    // focus.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier, KEY_TAB + 8, 0, 0);
    QVERIFY(QCoreApplication::sendEvent(&page, &shortcut));
    QKeyEvent tab = key_press(Qt::Key_Tab, KEY_TAB);
    QCoreApplication::sendEvent(&page, &tab);
    // The Tab press ended that capture and was appended after Down and S.
    QCOMPARE(bindings_of(controls, kBrake), QStringList({"Down", "S", "Tab"}));
    QCOMPARE(page.keys, 0);

    // With no capture running, keys go where they were sent.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, KEY_TAB + 8, 0, 0);
    QCoreApplication::sendEvent(&page, &release);
    // The release arrives after the capture ended, so it is the only key the page counts.
    QCOMPARE(page.keys, 1);
  }

  void escapeOrSwitchingTheDeviceEndsACaptureWithoutABinding() {
    Controls controls(path());
    attachBoth(controls);
    const QByteArray before = read_all(path());
    for (int device : {kKeyboard, kGamepad, kJoystick}) {
      controls.setDevice(device);
      const QStringList bindings = bindings_of(controls, kPause);
      controls.startCapture(kPause);
      QKeyEvent escape = key_press(Qt::Key_Escape, KEY_ESC);
      // Escape ends the capture whatever object it is sent to, here the test object itself.
      QCoreApplication::sendEvent(this, &escape);
      QCOMPARE(controls.capturing(), -1);
      QCOMPARE(bindings_of(controls, kPause), bindings);
    }
    controls.startCapture(kPause);
    // The capture started on the joystick set the loop left; switching to the gamepad cancels it.
    controls.setDevice(kGamepad);
    QCOMPARE(controls.capturing(), -1);
    // This press comes after the cancel, so gamepad pause stays empty and the file keeps its
    // bytes.
    apply({Step::kButton, true, SDL_GAMEPAD_BUTTON_NORTH, 1});
    QCOMPARE(bindings_of(controls, kPause), QStringList());
    QCOMPARE(read_all(path()), before);
    SDL_DetachVirtualJoystick(pad_);
    SDL_DetachVirtualJoystick(wheel_);
  }

  void aGameClosesTheDevicesAndItsEndReadsTheFileAgain() {
    Controls controls(path());
    attachBoth(controls);
    controls.setDevice(kGamepad);
    QSignalSpy devices(&controls, &Controls::devicesChanged);
    QSignalSpy changed(&controls, &Controls::changed);

    // stop hands the devices to a game. The object is locked, lists no connected devices, emits
    // one signal of each kind and shows rows without bindings.
    controls.stop();
    QVERIFY(controls.locked());
    QCOMPARE(controls.connected(), QStringList());
    QCOMPARE(devices.count(), 1);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!SDL_GetJoystickFromID(pad_));  // closed: the game takes the devices
    QCOMPARE(bindings_of(controls, kGas), QStringList());

    // Edits are refused while the game runs; the page reads the values back.
    const QByteArray before = read_all(path());
    changed.clear();
    controls.setDeadzone(0.5);
    controls.setSteerSpeed(1.0);
    controls.removeBinding(kGas, 0);
    controls.restoreDefaults();
    controls.startCapture(kGas);
    // Five refused calls give four changed signals; the locked object reports a deadzone of 0 and
    // writes nothing.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(controls.deadzone(), 0.0);
    QCOMPARE(controls.capturing(), -1);
    QCOMPARE(read_all(path()), before);

    // The game changed the file meanwhile.
    write_all(path(), "[gamepad]\ngas = [\"a\"]\n");
    // start reads the file again: gas comes from it, while coin, absent there, keeps its default
    // "back".
    controls.start();
    QVERIFY(!controls.locked());
    QCOMPARE(bindings_of(controls, kGas), QStringList({"a"}));
    QCOMPARE(bindings_of(controls, kCoin), QStringList({"back"}));

    // The input runs again: controllers plugged in now are opened.
    pad_ = attach(SDL_JOYSTICK_TYPE_GAMEPAD, "Virtual Pad");
    QTRY_COMPARE(controls.connected(), QStringList({"Virtual Pad"}));

    // A restored backup brings another file: reload reads it.
    write_all(path(), "[gamepad]\ngas = [\"b\"]\n");
    controls.reload();
    QCOMPARE(bindings_of(controls, kGas), QStringList({"b"}));
    // While a game runs, reload leaves the file to the end of the game.
    controls.stop();
    write_all(path(), "[gamepad]\ngas = [\"x\"]\n");
    controls.reload();
    QVERIFY(controls.locked());
    // start then reads the newest text written during the lock.
    controls.start();
    QCOMPARE(bindings_of(controls, kGas), QStringList({"x"}));
  }

  void aFileThatCannotBeMovedAsideIsProtectedUntilTheDefaultsAreRestored() {
    const QByteArray broken = "[keyboard]\ngas = [\"W\"\n";
    write_all(path(), broken);
    // A non-empty directory named controls.toml.bad blocks moving the broken file aside, so the
    // file is kept and protected.
    QVERIFY(QDir().mkpath(path() + ".bad/in-the-way"));
    Controls controls(path());
    QVERIFY(controls.loadFailed());
    // The error names the path and the line where parsing failed.
    QVERIFY2(controls.error().startsWith(path() + ": line "), qPrintable(controls.error()));
    QVERIFY(controls.error().endsWith("changes are not saved until it is fixed."));

    // All three edits are refused: the speed stays 4, no capture starts and the broken bytes
    // remain.
    controls.setSteerSpeed(1.0);
    controls.removeBinding(kGas, 0);
    controls.startCapture(kGas);
    QCOMPARE(controls.capturing(), -1);
    QCOMPARE(controls.steerSpeed(), 4.0);
    QCOMPARE(read_all(path()), broken);

    // It still cannot be moved: the defaults replace it, and the page says so.
    controls.restoreDefaults();
    QVERIFY(!controls.loadFailed());
    QVERIFY2(controls.error().startsWith("cannot keep " + path() + " as controls.toml.bad: "), qPrintable(controls.error()));
    // Only the start of the file is compared with the default text.
    QCOMPARE(read_all(path()).left(60), QByteArray(launcher::kDefaultControls.data(), 60));

    // Once the way is clear, the broken file is kept as controls.toml.bad.
    QVERIFY(QDir(path() + ".bad").removeRecursively());
    // Writes the broken text again, since restoreDefaults replaced it.
    write_all(path(), broken);
    controls.reload();
    QVERIFY(!controls.loadFailed());  // moved aside at once
    QCOMPARE(read_all(path() + ".bad"), broken);
    QVERIFY(controls.error().endsWith(". It was kept as controls.toml.bad; the default controls are used."));
    controls.setSteerSpeed(2.0);
    // A successful save clears the message.
    QCOMPARE(controls.error(), QString());
    QVERIFY(read_all(path()).contains("\nspeed = 2.00\n"));
  }

  void anUnreadableFileIsProtectedNotReplaced() {
    // A directory at the file's path cannot be read as a file.
    QVERIFY(QDir().mkpath(path()));
    {
      Controls controls(path());
      QVERIFY(controls.loadFailed());
      QCOMPARE(controls.error(), "cannot read " + path() + ": Is a directory");
      // Restoring the defaults moves the directory aside as controls.toml.bad and writes a real
      // file in its place.
      controls.restoreDefaults();
      QCOMPARE(controls.error(), QString());
      QVERIFY(QFileInfo(path()).isFile());
      QVERIFY(QFileInfo(path() + ".bad").isDir());
    }
    QVERIFY(QDir(path() + ".bad").removeRecursively());
  }

  void withoutAFileEditsStayInMemory() {
    const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // An empty path means no file: edits stay in memory and nothing appears in the directory.
    Controls controls{QString()};
    controls.setDevice(kGamepad);
    // The gamepad rows include steering as the first row, which is marked as an axis.
    QCOMPARE(controls.rows().size(), 13);
    QVERIFY(controls.rows().first().toMap()["axis"].toBool());
    QCOMPARE(bindings_of(controls, kGas), QStringList());
    controls.setDeadzone(1.0);
    // The deadzone is clamped to 0.9 and force feedback to 2.
    QCOMPARE(float(controls.deadzone()), 0.9f);
    controls.setForceFeedback(2.5);
    QCOMPARE(controls.forceFeedback(), 2.0);
    controls.setBackgroundInput(true);
    QVERIFY(controls.backgroundInput());
    QCOMPARE(controls.error(), QString());
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  }

  void outOfRangeRequestsAreIgnored() {
    Controls controls(path());
    QSignalSpy changed(&controls, &Controls::changed);
    // Control 13 is one past the last row and -1 is below the first; neither starts a capture or
    // emits a signal.
    controls.startCapture(13);
    controls.startCapture(-1);
    controls.removeBinding(-1, 0);
    QCOMPARE(changed.count(), 0);
    const QByteArray before = read_all(path());
    // A binding index past the list's end still signals once but writes nothing.
    controls.removeBinding(kGas, 5);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(read_all(path()), before);
    // A device index beyond the last one lands on the joystick.
    controls.setDevice(7);
    QCOMPARE(controls.device(), kJoystick);
  }

  void cleanupTestCase() {
    // Undoes the watch and the subsystem reference taken in initTestCase.
    SDL_RemoveEventWatch(record, nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    // Every Controls object has been destroyed by now, so the instance pointer must be null again.
    QCOMPARE(Controls::instance, nullptr);
  }
};

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
