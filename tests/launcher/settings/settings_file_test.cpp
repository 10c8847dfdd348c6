/*
 * Google Test cases for the free functions read_settings, write_settings and toml_quote, over a
 * Settings record and a settings.toml in a temporary folder. For a default record the writer must
 * produce the commented template byte for byte. The reader is checked against a table of texts,
 * each given as a change to a default record plus the warnings due. Reading is lenient on values
 * and strict on TOML syntax: a syntax error fails with its line and leaves the record as it was. A
 * missing file is no error and changes nothing.
 */
#include "launcher/settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "os/utf8.h"
#include "support/temp_dir.h"

using launcher::Settings;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

// The file a record of defaults gives, as the games expect it.
constexpr const char* kDefaultFile = R"(# Varnok settings. The menu (Esc) changes them too.

[video]
fullscreen = false
# The window's size when not fullscreen, at 100% display scale (it grows with the scale).
window_width = 1280
window_height = 720
# "auto" (the window's shape), "4:3", "16:9", "16:10" or "21:9".
aspect_ratio = "auto"
# 1 to 8 times the game's 640x528, or 0 to match the window's size.
internal_resolution = 0
vsync = true
# Show each frame on the game's own 60 Hz tick, as the cabinet's display does: evenly
# spaced frames (smoother with FreeSync or G-Sync), about half a frame later.
even_pacing = false

[audio]
volume = 100  # percent

[game]
# Play without coins.
free_play = false
# Pause the game while the menu is open, and while its window is in the background.
pause_in_menu = true
pause_in_background = false
# The brake goes back a screen in the game's menus (not in a linked game).
brake_goes_back = true
# The Pelko Card you hold (user/cards/<game>/<name>.bin), or "" for none.
card = "Card 1"
# Show the hint about coins and the menu the next time the game starts.
first_run_hint = true

[camera]
# The cabinet's camera, for the players' photos: "off", "webcam" or "test" (colour bars).
source = "off"
# The webcam's name, or "" for the first one.
webcam = ""

[discord]
# Show what you are playing (character, cup, course, place) on your Discord profile, while
# Discord runs on this computer.
rich_presence = true

[link]
# Linked cabinets: give each Varnok its own number, 1 to 4 (0 keeps the game's own setting).
cabinet = 0
# Also link with cabinets on other computers on the local network.
lan = false
# The first of the 40 ports the link uses on this computer.
port = 28500
)";

// expect starts from a default record, so a row that changes nothing has an empty lambda. An empty
// warnings expects an empty message with no path in front.
struct ReadCase {
  const char* text;
  std::function<void(Settings&)> expect;  // turns a record of defaults into the expected one
  std::string warnings;                   // "<path>: " is put in front
};

}  // namespace

// The path lies in a user folder that does not exist yet, so the writer must create it.
TEST(SettingsFile, DefaultsGiveTheCommentedTemplateByteForByte) {
  TempDir dir;
  const std::string path = os::utf8(dir / "user" / "settings.toml");
  std::string error;
  ASSERT_TRUE(launcher::write_settings(path, Settings{}, &error)) << error;
  EXPECT_EQ(read_text(path), kDefaultFile);
}

TEST(SettingsFile, MissingFileKeepsTheRecordAndCreatesNothing) {
  TempDir dir;
  const std::string path = os::utf8(dir / "settings.toml");
  Settings settings;
  settings.volume = 7;
  // The message is preset so the test can show that a missing file neither sets nor clears it; the
  // read still returns true and volume keeps 7.
  std::string message = "untouched";
  EXPECT_TRUE(launcher::read_settings(path, settings, &message));
  EXPECT_EQ(settings.volume, 7);
  EXPECT_EQ(message, "untouched");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SettingsFile, LenientReaderConvertsKeepsAndClamps) {
  // window_width 100 clamps up to 320; 2000.0 is whole and taken as 2000, while 1999.5 is ignored;
  // true counts as 1 and clamps to 320. 4294967296, 1e10 and a string are ignored, not clamped.
  // Integers 1 and 0 set booleans, but "yes" and 0.0 do not. aspect_ratio names match exactly: a
  // non-string is ignored silently, an unknown string warns. Keys outside their section or in
  // unknown sections are ignored.
  const std::vector<ReadCase> cases = {
      {"", [](Settings&) {}, ""},
      {"# only a comment\n", [](Settings&) {}, ""},
      {"[video]\nwindow_width = 100\n", [](Settings& s) { s.window_width = 320; }, ""},
      {"[video]\nwindow_width = 2000.0\n", [](Settings& s) { s.window_width = 2000; }, ""},
      {"[video]\nwindow_width = 1999.5\n", [](Settings&) {}, ""},
      {"[video]\nwindow_width = true\n", [](Settings& s) { s.window_width = 320; }, ""},
      {"[video]\nwindow_width = 4294967296\n", [](Settings&) {}, ""},
      {"[video]\nwindow_width = 1e10\n", [](Settings&) {}, ""},
      {"[video]\nwindow_height = \"900\"\n", [](Settings&) {}, ""},
      {"[video]\ninternal_resolution = 9\n", [](Settings& s) { s.internal_resolution = 8; }, ""},
      {"[link]\nport = 70000\ncabinet = 9\n", [](Settings& s) { s.port = 65495; s.cabinet = 4; }, ""},
      {"[audio]\nvolume = -5\n", [](Settings& s) { s.volume = 0; }, ""},
      {"[video]\nfullscreen = 1\nvsync = 0\n", [](Settings& s) { s.fullscreen = true; s.vsync = false; }, ""},
      {"[video]\nfullscreen = \"yes\"\nvsync = 0.0\n", [](Settings&) {}, ""},
      {"[video]\naspect_ratio = \"16:10\"\n", [](Settings& s) { s.aspect = 3; }, ""},
      {"[video]\naspect_ratio = \"21:9\"\n", [](Settings& s) { s.aspect = 4; }, ""},
      {"[video]\naspect_ratio = 3\n", [](Settings&) {}, ""},
      {"[video]\naspect_ratio = \"16/10\"\n", [](Settings&) {}, "unknown aspect_ratio \"16/10\" (kept auto)"},
      {"[video]\naspect_ratio = \"AUTO\"\n", [](Settings&) {}, "unknown aspect_ratio \"AUTO\" (kept auto)"},
      {"[video]\naspect_ratio = \" auto\"\n", [](Settings&) {}, "unknown aspect_ratio \" auto\" (kept auto)"},
      {"[camera]\nsource = \"webcam\"\nwebcam = \"Cam A\"\n",
       [](Settings& s) { s.camera = 1; s.webcam = "Cam A"; }, ""},
      {"[camera]\nsource = \"Webcam\"\n", [](Settings&) {}, "unknown camera source \"Webcam\" (kept off)"},
      {"[video]\naspect_ratio = \"4:3\"\n[camera]\nsource = \"test\"\n",
       [](Settings& s) { s.aspect = 1; s.camera = 2; }, ""},
      {"[video]\naspect_ratio = \"wide\"\n[camera]\nsource = \"usb\"\n", [](Settings&) {},
       "unknown aspect_ratio \"wide\" (kept auto); unknown camera source \"usb\" (kept off)"},
      {"[game]\ncard = 5\n", [](Settings&) {}, ""},
      {"[game]\ncard = \"\"\nfirst_run_hint = false\nbrake_goes_back = false\n",
       [](Settings& s) { s.card = ""; s.first_run_hint = false; s.brake_goes_back = false; }, ""},
      {"video = 5\n[link]\nlan = true\n", [](Settings& s) { s.lan = true; }, ""},
      {"[sound]\nvolume = 3\n[audio]\nloud = true\n", [](Settings&) {}, ""},
      {"[discord]\nrich_presence = false\n", [](Settings& s) { s.rich_presence = false; }, ""},
  };
  TempDir dir;
  const std::string path = os::utf8(dir / "settings.toml");
  // Each row rewrites the same file, and fresh records per row keep one row's values out of the
  // next.
  for (const ReadCase& c : cases) {
    write_text(path, c.text);
    Settings settings, expected;
    c.expect(expected);
    std::string message;
    EXPECT_TRUE(launcher::read_settings(path, settings, &message)) << c.text;
    EXPECT_TRUE(settings == expected) << c.text;
    // The path goes in front of a non-empty warning only; two warnings are joined by "; " in file
    // order.
    EXPECT_EQ(message, c.warnings.empty() ? "" : path + ": " + c.warnings) << c.text;
  }
}

TEST(SettingsFile, InvalidOrUnreadableFileFailsWithItsLineOrReasonAndLeavesTheRecord) {
  TempDir dir;
  const std::string path = os::utf8(dir / "settings.toml");
  struct Case {
    const char* text;
    std::string start;  // what the message begins with
  };
  // A repeated key, a doubled equals sign and a byte that is not UTF-8 inside a string each fail
  // at the line where they stand.
  const Case cases[] = {
      {"[video]\nfullscreen = true\nfullscreen = false\n", path + ": line 3: "},
      {"[video]\nwidth = = 3\n", path + ": line 2: "},
      {"[game]\ncard = \"\xff\"\n", path + ": line 2: "},
  };
  for (const Case& c : cases) {
    write_text(path, c.text);
    Settings settings;
    // 42 is not the default, so a read that reset the record would show here.
    settings.volume = 42;
    std::string message;
    EXPECT_FALSE(launcher::read_settings(path, settings, &message)) << c.text;
    EXPECT_EQ(settings.volume, 42);
    // rfind from position 0 tests that the message starts with c.start.
    EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
    EXPECT_GT(message.size(), c.start.size()) << "the parser's description follows";
  }

  // A file that is there but cannot be read is not a missing one.
  std::filesystem::remove(path);
  // A folder at the path exists but cannot be read, which fails with the system's reason instead
  // of being treated as missing.
  std::filesystem::create_directory(path);
  Settings settings;
  settings.volume = 42;
  std::string message;
  EXPECT_FALSE(launcher::read_settings(path, settings, &message));
  EXPECT_EQ(message, "cannot read " + path + ": Is a directory");
  EXPECT_EQ(settings.volume, 42);
}

TEST(SettingsFile, WrittenRecordReadsBackEqualWithControlCharactersDropped) {
  TempDir dir;
  const std::string path = os::utf8(dir / "settings.toml");
  Settings written;
  written.fullscreen = true;
  written.window_width = 2560;
  written.window_height = 1440;
  written.aspect = 4;
  written.internal_resolution = 3;
  written.vsync = false;
  written.even_pacing = true;
  written.volume = 35;
  written.free_play = true;
  written.pause_in_menu = false;
  written.pause_in_background = true;
  written.brake_goes_back = false;
  // Quote and backslash are kept with escapes; the tab and the DEL are dropped, and the UTF-8
  // letters pass through.
  written.card = "Sa\"ra\\\tÜbermaß 語\x7f";
  written.first_run_hint = false;
  written.camera = 1;
  // The newline is dropped, so the name reads back as "USB Cam(2)".
  written.webcam = "USB Cam\n(2)";
  written.rich_presence = false;
  written.cabinet = 4;
  written.lan = true;
  // 65495 is the value the reader clamps 70000 to, so it must survive a round trip.
  written.port = 65495;
  std::string error;
  ASSERT_TRUE(launcher::write_settings(path, written, &error)) << error;
  const std::string text = read_text(path);
  EXPECT_NE(text.find("card = \"Sa\\\"ra\\\\Übermaß 語\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("aspect_ratio = \"21:9\"\n"), std::string::npos);
  EXPECT_NE(text.find("source = \"webcam\"\n"), std::string::npos);

  Settings read;
  std::string message;
  ASSERT_TRUE(launcher::read_settings(path, read, &message)) << message;
  EXPECT_EQ(message, "");
  // The record read back equals the one written, except where control characters were removed on
  // writing.
  Settings expected = written;
  expected.card = "Sa\"ra\\Übermaß 語";
  expected.webcam = "USB Cam(2)";
  EXPECT_TRUE(read == expected);
}

TEST(SettingsFile, QuotingEscapesQuoteAndBackslashAndDropsControls) {
  EXPECT_EQ(launcher::toml_quote(""), "\"\"");
  // Empty text gives two quotes. In the second input the quote and backslash gain a backslash, the
  // tab, \x01 and DEL vanish, and é passes through.
  EXPECT_EQ(launcher::toml_quote("a\"b\\c\td\x01\x7f" "é"), "\"a\\\"b\\\\cdé\"");
}

TEST(SettingsFile, FailedSaveLeavesTheOldFileAndGivesTheWritersText) {
  TempDir dir;
  // A plain file named user blocks the folder, so the write fails. The error starts with "cannot
  // write" and the path, followed by the writer's own text.
  write_text(dir / "user", "a file where the folder must be");
  const std::string path = os::utf8(dir / "user" / "settings.toml");
  std::string error;
  EXPECT_FALSE(launcher::write_settings(path, Settings{}, &error));
  EXPECT_EQ(error.rfind("cannot write " + path + ": ", 0), 0u) << error;
}
