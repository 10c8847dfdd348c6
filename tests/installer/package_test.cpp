/*
 * Tests installer::load_package, which reads sdk/package.toml and each listed game's
 * sdk/games/<name>/game.toml under a package root. The Fixture writes those files in a temporary
 * folder and loads them from its root. The cases check the defaults filled in for absent keys,
 * that values of the wrong type are skipped rather than refused, and how link_group reads numbers,
 * booleans and strings. They also check the refusals: each names the file at fault, and a failed
 * load leaves the caller's Package as it was. not_a_package_message wraps an error with advice on
 * running Varnok from its unpacked folder.
 */
#include <gtest/gtest.h>

#include "installer/package.h"
#include "support/temp_dir.h"

using testing_support::TempDir;
using testing_support::write_text;

namespace {

// A game file that passes every check, reused wherever a case is about the manifest.
const char* kGame = "id = 'GZXE01'\ntitle = 'Tarnello'\ndol_sha1 = 'ab'\nexecutable = 'varnok-tl1'\n";

struct Fixture {
  TempDir dir;
  std::string manifest_path() const { return (dir / "sdk" / "package.toml").string(); }
  void manifest(const std::string& text) { write_text(dir / "sdk" / "package.toml", text); }
  void game(const std::string& name, const std::string& text) {
    write_text(dir / "sdk" / "games" / name / "game.toml", text);
  }
  // load_package takes the package root and finds sdk/ beneath it.
  bool load(installer::Package* p, std::string* error) { return installer::load_package(dir.path(), p, error); }
};

}  // namespace

TEST(Package, DefaultsAndReadingRules) {
  Fixture f;
  // Non-string entries are dropped, as 3 and 7 are, while the string entries around them stay.
  f.manifest("version = '1.0.4'\ngames = ['a', 3, 'b']\n[build]\nlink_flags = ['-s', 7]\n");
  f.game("a", kGame);
  // A title that is a number is read as empty, and game b loads without any dol_sha1.
  f.game("b", "id = 'GZXE02'\ntitle = 1\nexecutable = 'varnok-tl2'\n");
  installer::Package p;
  std::string error;
  ASSERT_TRUE(f.load(&p, &error)) << error;
  EXPECT_EQ(p.version, "1.0.4");
  EXPECT_EQ(p.sdk_dir, f.dir / "sdk");
  // Defaults when [build] does not set them: link_group on and the listed common and game sources.
  EXPECT_TRUE(p.link_group);
  EXPECT_EQ(p.common_sources, (std::vector<std::string>{"main.cpp", "arcade.cpp", "cabinet.cpp",
                                                        "camera_use.cpp", "game_log.cpp", "sdk_hle.cpp"}));
  EXPECT_EQ(p.game_sources, (std::vector<std::string>{"patches.cpp", "status.cpp"}));
  EXPECT_EQ(p.link_flags, std::vector<std::string>{"-s"});
  EXPECT_TRUE(p.cxx.empty());
  EXPECT_EQ(p.toolchain_url, "");
  ASSERT_EQ(p.games.size(), 2u);
  EXPECT_EQ(p.games[0].dir, f.dir / "sdk" / "games" / "a");
  EXPECT_EQ(p.games[0].title, "Tarnello");
  EXPECT_EQ(p.games[1].id, "GZXE02");
  EXPECT_EQ(p.games[1].title, "");  // not a string
}

TEST(Package, LinkGroupValues) {
  // 0 and false turn link_group off; another number, and even the string 'no', leave it on.
  const std::pair<const char*, bool> cases[] = {{"0", false}, {"2", true}, {"false", false}, {"'no'", true}};
  for (auto [value, expected] : cases) {
    Fixture f;
    // version = 1 is not a string, so version stays empty.
    f.manifest(std::string("games = ['a']\nversion = 1\n[build]\nlink_group = ") + value + "\n");
    f.game("a", kGame);
    installer::Package p;
    // A null error pointer is accepted when the load succeeds.
    ASSERT_TRUE(f.load(&p, nullptr)) << value;
    EXPECT_EQ(p.link_group, expected) << value;
    EXPECT_EQ(p.version, "");
  }
}

// Every refusal names the file; the first failure ends the load and leaves the
// caller's package as it was.
TEST(Package, RefusedPackages) {
  struct Case {
    // The tags are replaced by the real file paths before comparing.
    std::string manifest, game, expected;  // expected: "<manifest>" / "<game>" stand for the paths
    std::string second_game = "";          // game "b", when the manifest names it
  };
  // The start of game b's file; each case appends its own executable value.
  const std::string kSecond = "id = 'GZXE02'\nexecutable = ";
  // Only the start of each error is compared, so the syntax-error case expects just the manifest
  // path and a colon, followed by whatever the parser says.
  const Case cases[] = {
      {"games = ['a']\n[build]\ncommon_sources = []\n", kGame, "<manifest>: no game sources listed"},
      {"games = []\n", kGame, "<manifest>: no games"},
      {"games = ['missing']\n", kGame, "cannot read <missing>"},
      {"games = ['a'\n", kGame, "<manifest>: "},
      // Names from the manifest become path parts under recursive deletes.
      {"games = ['a']\n", "id = ''\nexecutable = 'x'\n", "<game>: id must be 6 ASCII letters or digits"},
      {"games = ['a']\n", "id = '../../'\nexecutable = 'x'\n", "<game>: id must be 6 ASCII letters or digits"},
      {"games = ['a']\n", "id = 'GZXE0\u00e9'\nexecutable = 'x'\n", "<game>: id must be 6 ASCII letters or digits"},
      {"games = ['a']\n", "id = 'GZXE01'\nexecutable = '..'\n", "<game>: executable must be one file name"},
      {"games = ['a']\n", "id = 'GZXE01'\nexecutable = 'bin/x'\n", "<game>: executable must be one file name"},
      {"games = ['..']\n", kGame, "<manifest>: games entry \"..\" must be one folder name"},
      {"games = ['a/../../b']\n", kGame, "<manifest>: games entry \"a/../../b\" must be one folder name"},
      {"games = ['a']\n[toolchain]\nurl = 'file:///t.zip'\ndir = ''\ncxx = 'bin/g++'\n", kGame,
       "<manifest>: [toolchain] dir must be one folder name"},
      {"games = ['a']\n[toolchain]\nurl = 'file:///t.zip'\ndir = 't'\ncxx = '../../bin/sh'\n", kGame,
       "<manifest>: [toolchain] cxx must be a relative path without \"..\""},
      {"games = ['a']\n[build]\nlibs = ['lib/ok.a', '/usr/lib/x.a']\n", kGame,
       "<manifest>: [build] libs entry \"/usr/lib/x.a\" must be a relative path without \"..\""},
      // A game's program must not replace the builder, the launcher, a folder or another game's program.
      {"games = ['a']\n", "id = 'GZXE01'\nexecutable = 'varnok-cli'\n",
       "<game>: executable \"varnok-cli\" names the package's own varnok-cli, which a build would replace"},
      {"games = ['a']\n", "id = 'GZXE01'\nexecutable = 'VARNOK'\n", "<game>: executable \"VARNOK\" names the package's own Varnok"},
      {"games = ['a']\n", "id = 'GZXE01'\nexecutable = 'sdk'\n", "<game>: executable \"sdk\" names the package's own sdk"},
      {"games = ['a']\n[build]\nexecutable_suffix = '.exe'\n", "id = 'GZXE01'\nexecutable = 'Varnok-CLI'\n",
       "<game>: executable \"Varnok-CLI\" names the package's own varnok-cli"},
      {"games = ['a']\n[build]\nexecutable_suffix = 'chain'\n", "id = 'GZXE01'\nexecutable = 'tool'\n",
       "<game>: executable \"tool\" names the package's own toolchain"},
      {"games = ['a', 'b']\n", kGame, "<b>: executable \"Varnok-TL1\" names the same program as game a (\"varnok-tl1\"; "
       "names that differ only by case are one file on Windows)", kSecond + "'Varnok-TL1'\n"},
      {"games = ['a', 'b']\n", kGame, "<b>: executable \"varnok-tl1\" names the same program as game a", kSecond + "'varnok-tl1'\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.manifest(c.manifest);
    f.game("a", c.game);
    if (!c.second_game.empty()) f.game("b", c.second_game);
    std::string expected = c.expected;
    auto put = [&](const std::string& tag, const std::string& value) {
      // Replaces only the first occurrence of a tag; no expected text holds the same tag twice.
      if (auto at = expected.find(tag); at != std::string::npos) expected.replace(at, tag.size(), value);
    };
    put("<manifest>", f.manifest_path());
    put("<game>", (f.dir / "sdk" / "games" / "a" / "game.toml").string());
    put("<b>", (f.dir / "sdk" / "games" / "b" / "game.toml").string());
    put("<missing>", (f.dir / "sdk" / "games" / "missing" / "game.toml").string());
    installer::Package p;
    // A marker value that a refused load must leave unchanged.
    p.version = "unchanged";
    std::string error;
    EXPECT_FALSE(f.load(&p, &error)) << c.manifest;
    // A prefix comparison, so messages may carry more detail after the expected part.
    EXPECT_EQ(error.substr(0, expected.size()), expected) << c.manifest;
    EXPECT_EQ(p.version, "unchanged");
  }
}

TEST(Package, NotAPackageMessage) {
  EXPECT_EQ(installer::not_a_package_message("cannot read x"),
            "cannot read x\n\nVarnok must be run from its unpacked package folder: unpack the whole "
            "Varnok archive first (on Windows, right-click the zip and choose Extract All), then run "
            "Varnok from the folder it makes.");
  // With an empty message, the length of the result is pinned as well.
  EXPECT_EQ(installer::not_a_package_message("").size(), 192u);
}
