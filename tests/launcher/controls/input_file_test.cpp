/*
 * Tests how Input loads and saves the controls file: a missing file is created with the default
 * text, unknown inputs are dropped with one joined message, and a file that breaks TOML is moved
 * to a .bad copy. A file that cannot be read or moved blocks saves until restore_defaults. The
 * dirty flag ties edits to saves. save writes controls_text of the current config only after an
 * edit really changed a value, so text the user wrote meanwhile survives a save with no change.
 * Edits are clamped into range before they are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/controls/controls_file.h"
#include "launcher/controls/input.h"
#include "os/utf8.h"
#include "support/temp_dir.h"

using launcher::Input;
using launcher::InputDevice;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

// Index of the gas control, as binding_texts and remove_binding take it. Its defaults are two
// bindings with W second, so index 2 is past the end.
constexpr std::size_t kGas = 3;

// A file whose line 40 breaks the TOML rules.
std::string broken_on_line_40() {
  std::string text;
  for (int line = 1; line < 40; ++line) text += "# line\n";
  return text + "[keyboard\n";
}

}  // namespace

TEST(InputFile, MissingFileBecomesTheDefaultTextAndIsNotRewrittenUntilAChange) {
  TempDir dir;
  const std::string path = os::utf8(dir / "user" / "controls.toml");
  Input input;
  std::string error;
  // The parent folder "user" does not exist yet, so load must create it before writing the
  // defaults, and no .tmp file may remain beside the result.
  EXPECT_TRUE(input.load(path, &error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(read_text(path), launcher::kDefaultControls);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_FALSE(input.dirty());

  // Nothing changed: a save leaves what the user wrote meanwhile.
  write_text(path, "# the user's own\n");
  // Nothing is dirty, so save succeeds without writing.
  EXPECT_TRUE(input.save(&error));
  EXPECT_EQ(read_text(path), "# the user's own\n");

  // This speed differs from the loaded one, so it marks the file, and the next save rewrites it
  // whole from the config.
  input.set_steering_speed(2.0f);
  EXPECT_TRUE(input.save(&error)) << error;
  EXPECT_EQ(read_text(path), launcher::controls_text(input.config()));
  EXPECT_FALSE(input.dirty());
}

TEST(InputFile, MissingFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  // A plain file named "user" stands where the folder must go, so the default file cannot be
  // created.
  write_text(dir / "user", "a file where the folder must be");
  const std::string path = os::utf8(dir / "user" / "controls.toml");
  Input input;
  std::string error;
  EXPECT_FALSE(input.load(path, &error));
  EXPECT_TRUE(error.starts_with("cannot write " + path + ": ")) << error;
  // Even when the write fails, the keyboard controls in memory are the defaults.
  EXPECT_TRUE(input.config().set(InputDevice::Keyboard).controls == launcher::default_controls().set(InputDevice::Keyboard).controls);
}

TEST(InputFile, UnknownInputsAreLeftOutWithOneMessage) {
  TempDir dir;
  const std::string path = os::utf8(dir / "controls.toml");
  // "Foo" and "pedal" are not input names. Each is dropped from its own list while W is kept, and
  // load still succeeds.
  write_text(path, "[keyboard]\ngas = [\"Foo\", \"W\"]\n[joystick]\nbrake = [\"pedal\"]\n");
  Input input;
  std::string error;
  EXPECT_TRUE(input.load(path, &error));
  EXPECT_EQ(error, path + ": [keyboard] gas: unknown input \"Foo\" (left out); [joystick] brake: unknown input "
                          "\"pedal\" (left out)");
  EXPECT_EQ(input.binding_texts(InputDevice::Keyboard, kGas), std::vector<std::string>{"W"});
  // Control 1 is not named in the file and keeps its default bindings, so a section replaces only
  // the controls it lists.
  EXPECT_EQ(input.binding_texts(InputDevice::Keyboard, 1), (std::vector<std::string>{"Left", "A"}));
}

TEST(InputFile, InvalidFileIsMovedAsideAndTheDefaultsAreWrittenBackAtTheNextSave) {
  TempDir dir;
  const std::string path = os::utf8(dir / "controls.toml");
  // An older .bad copy exists, so the move must replace it with the broken file.
  write_text(path + ".bad", "an older one");
  write_text(path, broken_on_line_40());
  Input input;
  std::string error;
  EXPECT_FALSE(input.load(path, &error));
  const std::string start = path + ": line 40: ";
  const std::string end = ". It was kept as controls.toml.bad; the default controls are used.";
  // The middle of the message is the parser's own description, checked only to be non-empty.
  EXPECT_TRUE(error.starts_with(start) && error.ends_with(end) && error.size() > start.size() + end.size()) << error;
  EXPECT_EQ(read_text(path + ".bad"), broken_on_line_40());
  EXPECT_FALSE(std::filesystem::exists(path));
  // The original is gone and the defaults are in memory, so the file is marked dirty and the next
  // save writes the defaults.
  EXPECT_TRUE(input.dirty());
  EXPECT_TRUE(input.save(&error));
  EXPECT_EQ(read_text(path), launcher::controls_text(launcher::default_controls()));
}

TEST(InputFile, FileThatCannotBeMovedIsNeverSavedOverUntilTheDefaultsAreRestored) {
  TempDir dir;
  const std::string path = os::utf8(dir / "controls.toml");
  // A non-empty folder named controls.toml.bad cannot be replaced by a file, so the broken file
  // cannot be moved aside.
  std::filesystem::create_directories(path + ".bad/keeps-the-move-from-replacing-it");
  write_text(path, broken_on_line_40());
  Input input;
  std::string error;
  EXPECT_FALSE(input.load(path, &error));
  const std::string end = ". The default controls are used, and changes are not saved until it is fixed.";
  EXPECT_TRUE(error.starts_with(path + ": line 40: ") && error.ends_with(end)) << error;
  EXPECT_TRUE(input.save_blocked());

  input.set_deadzone(InputDevice::Gamepad, 0.5f);
  // While saves are blocked, save reports success but writes nothing, so the broken file is kept
  // as it was.
  EXPECT_TRUE(input.save(&error));
  EXPECT_EQ(read_text(path), broken_on_line_40());

  // Restoring the defaults lifts the block, and the next save writes the defaults over the broken
  // file.
  input.restore_defaults();
  EXPECT_FALSE(input.save_blocked());
  EXPECT_TRUE(input.save(&error)) << error;
  EXPECT_EQ(read_text(path), launcher::controls_text(launcher::default_controls()));
}

TEST(InputFile, FileThatCannotBeReadIsNotTakenForAMissingOne) {
  TempDir dir;
  const std::string path = os::utf8(dir / "controls.toml");
  // The path is a folder, so reading fails. Load must not treat this as a missing file and write
  // defaults there.
  std::filesystem::create_directories(path);
  Input input;
  std::string error;
  EXPECT_FALSE(input.load(path, &error));
  EXPECT_EQ(error, "cannot read " + path + ": Is a directory");
  EXPECT_TRUE(input.save_blocked());
  input.set_steering_speed(1.0f);
  EXPECT_TRUE(input.save(&error));
  // The save was blocked, so the folder is still there.
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(InputFile, EditsClampAndOnlyRealChangesMarkTheFile) {
  Input input;
  // Out-of-range values are clamped: strength 2.5 becomes 2.0, speed 0.0 becomes 0.1, and deadzone
  // 1.0 becomes 0.9.
  input.set_force_feedback_strength(2.5f);
  EXPECT_FLOAT_EQ(input.force_feedback_strength(), 2.0f);
  input.set_steering_speed(0.0f);
  EXPECT_FLOAT_EQ(input.steering_speed(), 0.1f);
  input.set_deadzone(InputDevice::Joystick, 1.0f);
  EXPECT_FLOAT_EQ(input.deadzone(InputDevice::Joystick), 0.9f);
  EXPECT_TRUE(input.dirty());

  TempDir dir;
  std::string error;
  // Loading a missing file discards the clamped edits above and clears dirty.
  ASSERT_TRUE(input.load(os::utf8(dir / "controls.toml"), &error));
  EXPECT_FALSE(input.dirty());
  input.set_force_feedback_strength(1.0f);
  input.set_steering_speed(4.0f);
  input.set_deadzone(InputDevice::Gamepad, 0.12f);
  input.set_background_input(false);
  // Each call since the load sets a value it already has, and a NaN speed changes nothing, so none
  // of them marks the file.
  input.set_steering_speed(std::nanf(""));
  input.remove_binding(InputDevice::Keyboard, kGas, 2);
  // Control 13 has no bindings, so removing from it changes nothing.
  input.remove_binding(InputDevice::Keyboard, 13, 0);
  EXPECT_FALSE(input.dirty());

  // Removing the first gas binding moves W to the front and is a real change.
  input.remove_binding(InputDevice::Keyboard, kGas, 0);
  EXPECT_EQ(input.binding_texts(InputDevice::Keyboard, kGas), std::vector<std::string>{"W"});
  EXPECT_TRUE(input.dirty());
  EXPECT_TRUE(input.binding_texts(InputDevice::Keyboard, 13).empty());
}
