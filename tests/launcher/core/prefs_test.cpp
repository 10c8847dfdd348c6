// launcher.toml: the lenient reader, the writer, and a broken file kept for the user.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/core/prefs.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launcher::ImageCheck;
using launcher::LauncherPrefs;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// Compares field by field so a failure names the field; the image check map is compared as a
// whole.
void expect_same(const LauncherPrefs& a, const LauncherPrefs& b) {
  EXPECT_EQ(a.game, b.game);
  EXPECT_EQ(a.on_launch, b.on_launch);
  EXPECT_EQ(a.window_width, b.window_width);
  EXPECT_EQ(a.window_height, b.window_height);
  EXPECT_EQ(a.news_enabled, b.news_enabled);
  EXPECT_EQ(a.news_url, b.news_url);
  EXPECT_EQ(a.news_seen, b.news_seen);
  EXPECT_TRUE(a.image_checks == b.image_checks);
}

// Each case is read over the defaults and must equal the defaults changed only by its lambda.
// read_prefs succeeds every time, so bad values are dropped rather than reported.
TEST(ReadPrefs, TakesUsableValuesAndKeepsTheRest) {
  struct Case {
    const char* text;
    std::function<void(LauncherPrefs&)> expect;  // applied to the defaults
  };
  // Width 100 becomes 640 and height 99999 becomes 16384; 1024.0 is taken as 1024, a boolean
  // height gives 400, and 1024.5, 8589934592 and a string are ignored. on_launch takes only
  // lower-case names ('close' is 2, 'minimize' is 1), so 'Close' and 2 are ignored; game must be a
  // string. enabled takes 0 as false but not 'no'; seen keeps only its string items and is ignored
  // when it is a plain string. Top-level keys that should be tables are ignored.
  const Case cases[] = {
      {"[launcher]\nwindow_width = 100\nwindow_height = 99999\n",
       [](LauncherPrefs& p) { p.window_width = 640, p.window_height = 16384; }},
      {"[launcher]\nwindow_width = 1024.0\nwindow_height = true\n",
       [](LauncherPrefs& p) { p.window_width = 1024, p.window_height = 400; }},
      {"[launcher]\nwindow_width = 1024.5\nwindow_height = 8589934592\n", [](LauncherPrefs&) {}},
      {"[launcher]\nwindow_width = '1024'\n", [](LauncherPrefs&) {}},
      {"[launcher]\non_launch = 'Close'\n", [](LauncherPrefs&) {}},
      {"[launcher]\non_launch = 'close'\ngame = 'GZXE02'\n",
       [](LauncherPrefs& p) { p.on_launch = 2, p.game = "GZXE02"; }},
      {"[launcher]\non_launch = 'minimize'\ngame = 7\n", [](LauncherPrefs& p) { p.on_launch = 1; }},
      {"[launcher]\non_launch = 2\n", [](LauncherPrefs&) {}},
      {"[news]\nenabled = 0\nurl = 'https://example.invalid/news.toml'\n",
       [](LauncherPrefs& p) { p.news_enabled = false, p.news_url = "https://example.invalid/news.toml"; }},
      {"[news]\nenabled = 'no'\nseen = ['a', 3, 'b']\n", [](LauncherPrefs& p) { p.news_seen = {"a", "b"}; }},
      {"[news]\nenabled = false\nseen = 'a'\n", [](LauncherPrefs& p) { p.news_enabled = false; }},
      {"launcher = 5\nnews = 'x'\nimage_checks = 3\n", [](LauncherPrefs&) {}},
      {"[image_checks]\nbroken = 4\n[image_checks.GZXE01]\nimage = '/d/tl1.iso'\nverdict = 'good'\n"
       "[image_checks.GZXE02]\nsize = 4096.0\nmodified = true\nverdict = 1\ndump = 'Tarnello 2'\nnote = 'ok'\n",
       [](LauncherPrefs& p) {
         // The fields, in order, are image, size, modified, verdict, dump and note; absent keys
         // stay empty or 0.
         p.image_checks["GZXE01"] = {"/d/tl1.iso", 0, 0, "good", "", ""};
         // 4096.0 is taken as 4096 and true as 1, the numeric verdict is dropped, and the
         // non-table entry "broken" makes no check at all.
         p.image_checks["GZXE02"] = {"", 4096, 1, "", "Tarnello 2", "ok"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    write_text(dir / "launcher.toml", c.text);
    LauncherPrefs read, expected;
    std::string error;
    EXPECT_TRUE(launcher::read_prefs((dir / "launcher.toml").string(), &read, &error)) << error;
    c.expect(expected);
    expect_same(read, expected);
  }
}

// A missing file returns true, leaves the given prefs as they were and accepts a null error
// pointer.
TEST(ReadPrefs, AMissingFileIsNoError) {
  TempDir dir;
  LauncherPrefs prefs;
  prefs.game = "GZXE01";
  EXPECT_TRUE(launcher::read_prefs((dir / "launcher.toml").string(), &prefs, nullptr));
  EXPECT_EQ(prefs.game, "GZXE01");
}

// A key with no value makes the file fail to parse. The error starts with the path and ": " and
// names the ".bad" copy, the prefs come back as defaults, and a later write must leave the user's
// text, notes included, in the ".bad" file.
TEST(ReadPrefs, AFileThatIsNotTomlIsMovedAsideBeforeAnyWriteCanReplaceIt) {
  TempDir dir;
  const std::string path = (dir / "launcher.toml").string();
  const std::string text = "[launcher]\ngame = 'GZXE02'\n# my own notes\nwindow_width = \n";
  write_text(path, text);
  LauncherPrefs prefs;
  std::string error;
  EXPECT_FALSE(launcher::read_prefs(path, &prefs, &error));
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(path + ".bad"), std::string::npos) << error;
  expect_same(prefs, LauncherPrefs());

  ASSERT_TRUE(launcher::write_prefs(path, prefs, &error)) << error;
  EXPECT_EQ(read_text(path + ".bad"), text);
}

// The values test quoting and range: quotes and spaces in the URL, a non-ASCII path, a newline in
// the note and a size above 2^63. The file also starts with the fixed header, ends with a newline
// and lists a-item before b-item, although they were given the other way round.
TEST(WritePrefs, WritesEveryValueUnderTheHeaderAndReadsBackTheSame) {
  TempDir dir;
  const std::string path = (dir / "user" / "launcher.toml").string();
  LauncherPrefs prefs;
  prefs.game = "GZXE02";
  prefs.on_launch = 1;
  prefs.window_width = 1600;
  prefs.window_height = 900;
  prefs.news_enabled = false;
  prefs.news_url = "file:///news \"feed\".toml";
  prefs.news_seen = {"b-item", "a-item"};
  prefs.image_checks["GZXE01"] = {"/discs/tl1 \u00e9.iso", 0xFFFFFFFFFFFFFF01ull, 133497792000000000ull, "bad",
                                  "Tarnello (Rev A)", "two sectors differ\nat the end"};
  std::string error;
  ASSERT_TRUE(launcher::write_prefs(path, prefs, &error)) << error;
  const std::string text = read_text(path);
  EXPECT_EQ(text.rfind("# The Varnok launcher's settings (the games' are in settings.toml).\n\n", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_LT(text.find("a-item"), text.find("b-item"));

  LauncherPrefs read;
  ASSERT_TRUE(launcher::read_prefs(path, &read, &error)) << error;
  expect_same(read, prefs);
}

// 7 is no known action and is written as 'keep' in either quote style; with no image checks, the
// key does not appear at all.
TEST(WritePrefs, OmitsAnEmptyCheckCacheAndWritesUnknownActionsAsKeep) {
  TempDir dir;
  const std::string path = (dir / "launcher.toml").string();
  LauncherPrefs prefs;
  prefs.on_launch = 7;
  ASSERT_TRUE(launcher::write_prefs(path, prefs, nullptr));
  const std::string text = read_text(path);
  EXPECT_EQ(text.find("image_checks"), std::string::npos) << text;
  EXPECT_TRUE(text.find("on_launch = 'keep'") != std::string::npos ||
              text.find("on_launch = \"keep\"") != std::string::npos)
      << text;
}

// A plain file where the parent folder must be makes the write fail, and the message is exactly
// "cannot write " plus the path.
TEST(WritePrefs, SaysWhichFileItCannotWrite) {
  TempDir dir;
  write_text(dir / "user", "");  // a file where the folder must be
  const std::string path = (dir / "user" / "launcher.toml").string();
  std::string error;
  EXPECT_FALSE(launcher::write_prefs(path, LauncherPrefs(), &error));
  EXPECT_EQ(error, "cannot write " + path);
}

}  // namespace
