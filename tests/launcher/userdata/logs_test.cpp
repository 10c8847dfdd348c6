/*
 * Covers three helpers over the user folder. rotate_game_log moves a game's last log aside and
 * returns where the next log goes, read_file_tail returns the end of a file, and list_screenshots
 * lists the screenshots folder. Each test builds its files in a fresh TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/userdata/game_logs.h"
#include "launcher/userdata/screenshots.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

TEST(GameLogs, OneEarlierLogIsKeptPerGame) {
  TempDir user;
  auto run = [&](const std::string& game, const std::string& text) {
    const fs::path log = launcher::rotate_game_log(user.path(), game);
    EXPECT_EQ(log, launcher::game_log_path(user.path(), game));
    write_text(log, text);
  };
  // Each run writes where rotation pointed, so the next rotation treats that text as the previous
  // log. After three runs the .1 log holds "second" and "first" is gone, while GZXE02, run once,
  // has no .1 log.
  run("GZXE01", "first");
  EXPECT_FALSE(fs::exists(user / "logs" / "GZXE01.1.log"));
  run("GZXE01", "second");
  run("GZXE02", "other");
  run("GZXE01", "third");
  EXPECT_EQ(read_text(user / "logs" / "GZXE01.log"), "third");
  EXPECT_EQ(read_text(user / "logs" / "GZXE01.1.log"), "second");
  EXPECT_EQ(read_text(user / "logs" / "GZXE02.log"), "other");
  EXPECT_FALSE(fs::exists(user / "logs" / "GZXE02.1.log"));
}

TEST(GameLogs, RotationThatCannotMakeTheFolderStillGivesThePath) {
  TempDir user;
  // A file named logs blocks the folder, yet rotation still returns the log path.
  write_text(user / "logs", "a file where the folder belongs");
  EXPECT_EQ(launcher::rotate_game_log(user.path(), "GZXE01"), user / "logs" / "GZXE01.log");
}

TEST(GameLogs, TailOfAFile) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 70000; ++i) text += static_cast<char>('a' + i % 26);
  write_text(dir / "long.log", text);
  write_text(dir / "short.log", text.substr(0, 100));
  // With 70000 bytes and a limit of 65536, the tail starts at byte 4464. A shorter file comes back
  // whole and a missing one as "".
  EXPECT_EQ(launcher::read_file_tail(dir / "long.log", 65536), text.substr(70000 - 65536));
  EXPECT_EQ(launcher::read_file_tail(dir / "short.log", 65536), text.substr(0, 100));
  EXPECT_EQ(launcher::read_file_tail(dir / "missing.log", 65536), "");
}

TEST(Screenshots, PngFilesNewestFirst) {
  TempDir user;
  const fs::path shots = user / "screenshots";
  const auto now = fs::file_time_type::clock::now();
  int age = 0;
  // The files get ages of 1 to 5 hours in list order. Only lower-case ".png" names are listed,
  // newest write time first, so upper.PNG and notes.txt drop out.
  for (const char* name : {"newest.png", "middle.png", "oldest.png", "upper.PNG", "notes.txt"}) {
    write_text(shots / name, "x");
    fs::last_write_time(shots / name, now - std::chrono::hours(++age));
  }
  EXPECT_EQ(launcher::list_screenshots(user.path()),
            (std::vector<fs::path>{shots / "newest.png", shots / "middle.png", shots / "oldest.png"}));
  EXPECT_TRUE(launcher::list_screenshots(user / "missing").empty());
}

}  // namespace
