/*
 * Tests the controls file reader and writer. parse_controls reads TOML text into an InputConfig
 * and reports problems in a warnings string, controls_text writes a configuration back, and
 * binding_text gives one binding's written form. The cases cover the default text and the binding
 * grammar of each device's section. They also cover how keys present in a file replace lists over
 * an existing configuration, clamping and ignoring of numbers and wrong types, and refusal of
 * invalid TOML. A final case writes a configuration and reads it back. The helpers build a one-key
 * gas section for a chosen device and return its list.
 */
#include "launcher/controls/controls_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using launcher::Binding;
using launcher::BindingKind;
using launcher::InputConfig;
using launcher::InputDevice;

namespace {

// What a save of the default configuration writes after the comment block.
constexpr const char* kSavedDefaults = R"(
[keyboard]
steer_left = ["Left", "A"]
steer_right = ["Right", "D"]
gas = ["Up", "W"]
brake = ["Down", "S"]
item = ["Space", "J"]
cancel = ["Backspace", "K"]
start = ["Return", "1"]
coin = ["5", "C"]
test = ["F2"]
service = ["F1"]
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
test = []
service = []
pause = []
profile_overlay = []
deadzone = 0.12

[joystick]
# Wheels differ: set these up for yours. Pedals are often "-axis1", "-axis2"
# and so on.
steer = ["axis0"]
steer_left = []
steer_right = []
gas = []
brake = []
item = ["button0"]
cancel = ["button1"]
start = ["button9"]
coin = []
test = []
service = []
pause = []
profile_overlay = []
deadzone = 0.00

[steering]
# Keys and buttons turn the wheel gradually: full turns per second.
speed = 4.00

[force_feedback]
# 0 turns it off, 1 is the game's full strength.
strength = 1.00
# Gamepads rumble on bumps and hits.
rumble = true

[background]
# Read the controls while the window is in the background too (to drive several
# copies of Varnok at once): gamepads, and the keyboard on Windows.
input = false
)";

// Position of gas in a set's controls, following the section order of the saved text: steer,
// steer_left, steer_right, gas.
constexpr std::size_t kGas = 3;

// Any device other than keyboard and gamepad gets the joystick section name.
const char* section_of(InputDevice device) {
  return device == InputDevice::Keyboard ? "keyboard" : device == InputDevice::Gamepad ? "gamepad" : "joystick";
}

// The gas list of one section after reading `gas = [<element>]` over an empty set.
std::vector<Binding> gas_from(InputDevice device, const std::string& element, std::string& warnings) {
  // EXPECT rather than ASSERT, so a failed parse still returns a list, and the caller's checks
  // then name the element.
  InputConfig config;
  EXPECT_TRUE(launcher::parse_controls(std::string("[") + section_of(device) + "]\ngas = [" + element + "]\n",
                                       config, warnings));
  return config.set(device).controls[kGas];
}

}  // namespace

TEST(ControlsFile, DefaultTextIsTheDocumentedDefaultConfiguration) {
  // Pins the exact length and the final newline of the default text.
  EXPECT_EQ(launcher::kDefaultControls.size(), 2362u);
  EXPECT_EQ(launcher::kDefaultControls.back(), '\n');

  const InputConfig config = launcher::default_controls();
  const auto& keyboard = config.set(InputDevice::Keyboard);
  const auto& gamepad = config.set(InputDevice::Gamepad);
  const auto& joystick = config.set(InputDevice::Joystick);
  EXPECT_TRUE(keyboard.controls[launcher::kSteer].empty());
  // Gamepad controls 9 to 11 are test, service and pause, which the defaults leave empty.
  for (std::size_t control : {9, 10, 11}) EXPECT_TRUE(gamepad.controls[control].empty()) << control;
  for (std::size_t control : {1, 2, 9, 10, 11}) EXPECT_TRUE(joystick.controls[control].empty()) << control;
  EXPECT_FLOAT_EQ(gamepad.deadzone, 0.12f);
  EXPECT_FLOAT_EQ(config.steering_speed, 4.0f);
  EXPECT_FLOAT_EQ(config.force_feedback_strength, 1.0f);
  EXPECT_TRUE(config.rumble);
  EXPECT_FALSE(config.background_input);

  // The writer's form: every control, two decimals, the [background] section.
  const std::string comments(launcher::kDefaultControls.substr(0, launcher::kDefaultControls.find("\n\n[keyboard]") + 1));
  EXPECT_TRUE(comments.ends_with("(F7 by default).\n"));
  EXPECT_EQ(launcher::controls_text(config), comments + kSavedDefaults);
}

TEST(ControlsFile, BindingGrammarForEachKindOfDevice) {
  struct Case {
    InputDevice device;
    const char* element;                // as written in the file
    std::optional<Binding> binding;     // nothing: refused with a warning
    const char* written;                // how the writer gives it back
  };
  using K = BindingKind;
  // The Binding values after the kind work as follows. The second is the key, axis, button or hat
  // number, and the third is the hat direction (1 up, 2 right, 4 down, 8 left). The fourth is the
  // axis half (1 for a trailing plus, 2 for a trailing minus), and the fifth marks a leading
  // minus. Key names match in any case, while axis, button and hat words must be lower case.
  const Case cases[] = {
      {InputDevice::Keyboard, R"("Left Shift")", Binding{K::Key, 225}, "Left Shift"},
      {InputDevice::Keyboard, R"("left shift")", Binding{K::Key, 225}, "Left Shift"},
      {InputDevice::Keyboard, R"("-")", Binding{K::Key, 45}, "-"},
      {InputDevice::Keyboard, R"("\\")", Binding{K::Key, 49}, "\\"},
      {InputDevice::Keyboard, R"("Foo")", std::nullopt, ""},
      {InputDevice::Keyboard, R"("")", std::nullopt, ""},
      {InputDevice::Gamepad, R"("leftx")", Binding{K::GamepadAxis, 0}, "leftx"},
      {InputDevice::Gamepad, R"("-leftx")", Binding{K::GamepadAxis, 0, 0, 0, 1}, "-leftx"},
      {InputDevice::Gamepad, R"("leftx+")", Binding{K::GamepadAxis, 0, 0, 1}, "leftx+"},
      {InputDevice::Gamepad, R"("-lefty-")", Binding{K::GamepadAxis, 1, 0, 2, 1}, "-lefty-"},
      {InputDevice::Gamepad, R"("a")", Binding{K::GamepadButton, 0}, "a"},
      {InputDevice::Gamepad, R"("-a")", Binding{K::GamepadButton, 0, 0, 0, 1}, "a"},
      {InputDevice::Gamepad, R"("paddle1")", Binding{K::GamepadButton, 16}, "paddle1"},
      {InputDevice::Gamepad, R"("button0")", std::nullopt, ""},
      {InputDevice::Gamepad, R"("-")", std::nullopt, ""},
      {InputDevice::Joystick, R"("axis2")", Binding{K::JoystickAxis, 2}, "axis2"},
      {InputDevice::Joystick, R"("axis2+")", Binding{K::JoystickAxis, 2, 0, 1}, "axis2+"},
      {InputDevice::Joystick, R"("axis2-")", Binding{K::JoystickAxis, 2, 0, 2}, "axis2-"},
      {InputDevice::Joystick, R"("-axis2")", Binding{K::JoystickAxis, 2, 0, 0, 1}, "-axis2"},
      {InputDevice::Joystick, R"("-axis1-")", Binding{K::JoystickAxis, 1, 0, 2, 1}, "-axis1-"},
      {InputDevice::Joystick, R"("axis999")", Binding{K::JoystickAxis, 999}, "axis999"},
      {InputDevice::Joystick, R"("button12")", Binding{K::JoystickButton, 12}, "button12"},
      {InputDevice::Joystick, R"("-button3+")", Binding{K::JoystickButton, 3, 0, 1, 1}, "button3"},
      {InputDevice::Joystick, R"("hat0up")", Binding{K::JoystickHat, 0, 1}, "hat0up"},
      {InputDevice::Joystick, R"("hat1right")", Binding{K::JoystickHat, 1, 2}, "hat1right"},
      {InputDevice::Joystick, R"("hat12down")", Binding{K::JoystickHat, 12, 4}, "hat12down"},
      {InputDevice::Joystick, R"("hat3left")", Binding{K::JoystickHat, 3, 8}, "hat3left"},
      {InputDevice::Joystick, R"("axis1234")", std::nullopt, ""},
      {InputDevice::Joystick, R"("button")", std::nullopt, ""},
      {InputDevice::Joystick, R"("hat0")", std::nullopt, ""},
      {InputDevice::Joystick, R"("hat0Up")", std::nullopt, ""},
      {InputDevice::Joystick, R"("hat0upx")", std::nullopt, ""},
      {InputDevice::Joystick, R"("Axis0")", std::nullopt, ""},
      {InputDevice::Joystick, R"("axis-1")", std::nullopt, ""},
      {InputDevice::Joystick, R"("pedal")", std::nullopt, ""},
  };
  // gas_from reads into a fresh configuration, so a refused element must leave the gas list empty.
  for (const Case& c : cases) {
    std::string warnings;
    const std::vector<Binding> gas = gas_from(c.device, c.element, warnings);
    if (c.binding) {
      // ASSERT stops before gas[0] is read from an empty list. The written form drops signs on
      // buttons, as "-a" and "-button3+" show.
      ASSERT_EQ(gas.size(), 1u) << c.element << " " << warnings;
      EXPECT_TRUE(gas[0] == *c.binding) << c.element;
      EXPECT_EQ(launcher::binding_text(gas[0]), c.written) << c.element;
      EXPECT_EQ(warnings, "");
    } else {
      EXPECT_TRUE(gas.empty()) << c.element;
      std::string name(c.element);
      EXPECT_EQ(warnings, std::string("[") + section_of(c.device) + "] gas: unknown input " + name + " (left out)")
          << c.element;
    }
  }
}

TEST(ControlsFile, PresentKeysReplaceTheirListAbsentOnesKeepTheDefaults) {
  InputConfig config = launcher::default_controls();
  std::string warnings;
  // Starts from the defaults, so only the keys named here change. A lone string counts as a
  // one-element list, and a number inside a list is reported as "?". An unknown name is left out
  // with a warning, and a repeated "C" is kept twice.
  ASSERT_TRUE(launcher::parse_controls(
      "[keyboard]\ngas = [\"W\"]\nbrake = []\nitem = \"Space\"\nsteer = [\"Left\"]\n"
      "coin = [5, \"Nope\", \"C\", \"C\"]\n",
      config, warnings));
  const InputConfig defaults = launcher::default_controls();
  const auto& keyboard = config.set(InputDevice::Keyboard).controls;
  EXPECT_TRUE((keyboard[kGas] == std::vector<Binding>{Binding{BindingKind::Key, 26}}));  // W alone
  EXPECT_TRUE(keyboard[4].empty());                                                     // brake = []
  EXPECT_TRUE((keyboard[5] == std::vector<Binding>{Binding{BindingKind::Key, 44}}));    // a lone value
  EXPECT_TRUE(keyboard[8] == (std::vector<Binding>{{BindingKind::Key, 6}, {BindingKind::Key, 6}}));
  EXPECT_EQ(warnings, "[keyboard] coin: unknown input \"?\" (left out); [keyboard] coin: unknown input \"Nope\" (left out)");
  // Every keyboard control the text did not name keeps its default list, and the other two
  // sections stay untouched.
  for (std::size_t control : {1, 2, 6, 7, 9, 10, 11, 12}) EXPECT_TRUE(keyboard[control] == defaults.set(InputDevice::Keyboard).controls[control]);
  for (InputDevice other : {InputDevice::Gamepad, InputDevice::Joystick}) {
    EXPECT_TRUE(config.set(other).controls == defaults.set(other).controls);
  }
  // A steer entry of the keyboard is read, but the writer has no keyboard steer line.
  EXPECT_EQ(keyboard[launcher::kSteer].size(), 1u);
  const std::string text = launcher::controls_text(config);
  // The line right after [keyboard] is steer_left, so the keyboard steer binding read above is not
  // written.
  EXPECT_EQ(text.find("[keyboard]\nsteer_left"), text.find("[keyboard]\n"));
  // The lone "Space" comes back written as a one-element list.
  EXPECT_NE(text.find("\ngas = [\"W\"]\nbrake = []\nitem = [\"Space\"]\n"), std::string::npos) << text;
}

TEST(ControlsFile, NumbersAreClampedAndWrongTypesIgnored) {
  struct Case {
    const char* text;
    float deadzone, speed, strength;
    bool rumble, background;
  };
  // Each case starts from the defaults: deadzone 0.12, speed 4, strength 1, rumble on, background
  // off. Deadzone is clamped to 0 through 0.9, speed to at least 0.1, and strength to 0 through 2.
  // Infinities, NaN, strings and the oversized integer are ignored, an integer stands for a
  // boolean, and top-level keys named like sections are skipped, all without a warning.
  const Case cases[] = {
      {"[gamepad]\ndeadzone = 0.95\n", 0.9f, 4.0f, 1.0f, true, false},
      {"[gamepad]\ndeadzone = -1\n", 0.0f, 4.0f, 1.0f, true, false},
      {"[gamepad]\ndeadzone = inf\n", 0.12f, 4.0f, 1.0f, true, false},
      {"[gamepad]\ndeadzone = nan\n", 0.12f, 4.0f, 1.0f, true, false},
      {"[gamepad]\ndeadzone = 1\n", 0.9f, 4.0f, 1.0f, true, false},
      {"[gamepad]\ndeadzone = \"0.3\"\n", 0.12f, 4.0f, 1.0f, true, false},
      {"[steering]\nspeed = 0\n", 0.12f, 0.1f, 1.0f, true, false},
      {"[steering]\nspeed = 2.5\n", 0.12f, 2.5f, 1.0f, true, false},
      {"[steering]\nspeed = \"fast\"\n", 0.12f, 4.0f, 1.0f, true, false},
      {"[steering]\nspeed = 9007199254740993\n", 0.12f, 4.0f, 1.0f, true, false},
      {"[force_feedback]\nstrength = 3\nrumble = 0\n", 0.12f, 4.0f, 2.0f, false, false},
      {"[force_feedback]\nstrength = -0.5\nrumble = \"no\"\n", 0.12f, 4.0f, 0.0f, true, false},
      {"[background]\ninput = 1\n", 0.12f, 4.0f, 1.0f, true, true},
      {"[background]\ninput = true\n[steering]\nspeed = -inf\n", 0.12f, 4.0f, 1.0f, true, true},
      {"steering = 3\nforce_feedback = []\ngamepad = 1\n", 0.12f, 4.0f, 1.0f, true, false},
  };
  for (const Case& c : cases) {
    InputConfig config = launcher::default_controls();
    std::string warnings;
    ASSERT_TRUE(launcher::parse_controls(c.text, config, warnings)) << c.text;
    EXPECT_FLOAT_EQ(config.set(InputDevice::Gamepad).deadzone, c.deadzone) << c.text;
    EXPECT_FLOAT_EQ(config.steering_speed, c.speed) << c.text;
    EXPECT_FLOAT_EQ(config.force_feedback_strength, c.strength) << c.text;
    EXPECT_EQ(config.rumble, c.rumble) << c.text;
    EXPECT_EQ(config.background_input, c.background) << c.text;
    EXPECT_EQ(warnings, "") << c.text;
  }
}

TEST(ControlsFile, InvalidTomlLeavesTheConfigurationAndNamesTheLine) {
  // A repeated key, an unclosed array and an invalid UTF-8 byte each make the whole text invalid
  // TOML.
  for (const char* text : {"[keyboard]\ngas = [\"W\"]\ngas = [\"S\"]\n", "[keyboard]\ngas = [\"W\"\n\nbrake = 1\n",
                           "[keyboard]\ngas = [\"\xc3\"]\n"}) {
    InputConfig config = launcher::default_controls();
    // Pre-filled to show that a failure replaces the warnings rather than appending to them.
    std::string warnings = "earlier";
    EXPECT_FALSE(launcher::parse_controls(text, config, warnings)) << text;
    // Nothing from the rejected text reaches the configuration, not even the gas line before the
    // error.
    EXPECT_TRUE(config.set(InputDevice::Keyboard).controls == launcher::default_controls().set(InputDevice::Keyboard).controls);
    EXPECT_TRUE(warnings.starts_with("line ")) << warnings;
  }
  InputConfig config;
  std::string warnings;
  // The repeated gas key sits on the third line, and the message names that line.
  EXPECT_FALSE(launcher::parse_controls("[keyboard]\ngas = [\"W\"]\ngas = [\"S\"]\n", config, warnings));
  EXPECT_TRUE(warnings.starts_with("line 3: ")) << warnings;
}

TEST(ControlsFile, WrittenTextReadsBackTheSameBindings) {
  InputConfig config = launcher::default_controls();
  auto& joystick = config.set(InputDevice::Joystick);
  // Joystick gas gets a turned-around axis and a hat pointing down; brake gets the lower half of a
  // turned-around axis.
  joystick.controls[kGas] = {{BindingKind::JoystickAxis, 1, 0, 0, 1}, {BindingKind::JoystickHat, 0, 4}};
  joystick.controls[4] = {{BindingKind::JoystickAxis, 2, 0, 2, 1}};
  config.set(InputDevice::Keyboard).controls[kGas].push_back({BindingKind::Key, 49});  // the backslash key
  // A key binding in the gamepad set has no written form, so the writer leaves it out.
  config.set(InputDevice::Gamepad).controls[kGas].push_back({BindingKind::Key, 0});    // no written form
  config.set(InputDevice::Gamepad).deadzone = 0.25f;
  config.steering_speed = 0.1f;
  config.background_input = true;
  const std::string text = launcher::controls_text(config);
  // The backslash key is written as an escaped backslash inside the TOML string.
  EXPECT_NE(text.find("gas = [\"Up\", \"W\", \"\\\\\"]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("gas = [\"-axis1\", \"hat0down\"]\nbrake = [\"-axis2-\"]\n"), std::string::npos) << text;
  // Numbers are written with two decimals.
  EXPECT_NE(text.find("speed = 0.10\n"), std::string::npos);
  EXPECT_NE(text.find("deadzone = 0.25\n"), std::string::npos);

  InputConfig read;
  std::string warnings;
  ASSERT_TRUE(launcher::parse_controls(text, read, warnings)) << warnings;
  EXPECT_EQ(warnings, "");
  // Drops the binding the writer could not express, so config matches what was written.
  config.set(InputDevice::Gamepad).controls[kGas].pop_back();
  for (std::size_t device = 0; device < launcher::kDeviceCount; ++device) {
    EXPECT_TRUE(read.bindings[device].controls == config.bindings[device].controls) << device;
    // The keyboard section carries no deadzone line, so the fresh configuration's keyboard
    // deadzone must stay 0.
    EXPECT_FLOAT_EQ(read.bindings[device].deadzone, device == 0 ? 0.0f : config.bindings[device].deadzone);
  }
  EXPECT_FLOAT_EQ(read.steering_speed, 0.1f);
  EXPECT_TRUE(read.background_input);
}
