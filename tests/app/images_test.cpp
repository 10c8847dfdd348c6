/*
 * Tests remember_image and remembered_image, which keep one images.toml per user folder mapping
 * game ids to image paths. They check the exact file text, that other keys and tables survive a
 * rewrite, and that a broken file or a named pipe reads as nothing and is replaced. They also
 * check that an unwritable path yields an error naming it, and that concurrent writers in threads
 * and processes lose no entry.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/images.h"
#include "support/temp_dir.h"

using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {
// Every rewritten file starts with this line.
const std::string kHeader =
    "# The disc image each game was installed from (written by the installer).\n";
}

TEST(RememberedImages, WritesOneFileThatKeepsEveryOtherEntry) {
  TempDir dir;
  const auto user = dir / "user";
  std::string error;
  // Before any write there is no file, and an id without an entry reads as an empty string.
  EXPECT_EQ(app::remembered_image(user, "GZXE01"), "");

  ASSERT_TRUE(app::remember_image(user, "GZXE02", "/isos/tl2.iso", &error)) << error;
  EXPECT_EQ(read_text(user / "images.toml"), kHeader + "GZXE02 = '/isos/tl2.iso'\n");

  ASSERT_TRUE(app::remember_image(user, "GZXE01", "/isos/tl1.iso", &error));
  ASSERT_TRUE(app::remember_image(user, "GZXE02", "/other/tl2.gcm", &error));
  // GZXE01, though written after GZXE02, comes first, and rewriting GZXE02 replaces its line
  // instead of adding a second one.
  EXPECT_EQ(read_text(user / "images.toml"),
            kHeader + "GZXE01 = '/isos/tl1.iso'\nGZXE02 = '/other/tl2.gcm'\n");
  EXPECT_EQ(app::remembered_image(user, "GZXE01"), "/isos/tl1.iso");
  EXPECT_EQ(app::remembered_image(user, "GZXE02"), "/other/tl2.gcm");
}

TEST(RememberedImages, QuotesAndUnknownKeysSurviveARoundTrip) {
  TempDir dir;
  write_text(dir / "images.toml", kHeader + "other = 5\n[extra]\nkey = 'kept'\n");
  // Single and double quotes and a backslash must be quoted so that reading gives back exactly
  // this path.
  const std::string odd = "/isos/it's \"here\"\\tl1.iso";
  std::string error;
  ASSERT_TRUE(app::remember_image(dir.path(), "GZXE01", odd, &error)) << error;
  EXPECT_EQ(app::remembered_image(dir.path(), "GZXE01"), odd);
  EXPECT_EQ(app::remembered_image(dir.path(), "other"), "");  // a number is no image
  const std::string text = read_text(dir / "images.toml");
  EXPECT_NE(text.find("other = 5"), std::string::npos) << text;
  EXPECT_NE(text.find("key = 'kept'"), std::string::npos) << text;
}

TEST(RememberedImages, ABrokenFileIsReplacedOnTheNextWrite) {
  TempDir dir;
  // Unparseable text reads as no entries and is not kept by the next write.
  write_text(dir / "images.toml", "GZXE01 = 'unterminated\n[[[");
  EXPECT_EQ(app::remembered_image(dir.path(), "GZXE01"), "");
  std::string error;
  ASSERT_TRUE(app::remember_image(dir.path(), "GZXE02", "/a.iso", &error));
  EXPECT_EQ(read_text(dir / "images.toml"), kHeader + "GZXE02 = '/a.iso'\n");
}

TEST(RememberedImages, ANamedPipeInItsPlaceReadsAsNothingAndIsReplaced) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "images.toml").c_str(), 0600), 0);  // opening it would wait for a writer
  EXPECT_EQ(app::remembered_image(dir.path(), "GZXE01"), "");
  std::string error;
  ASSERT_TRUE(app::remember_image(dir.path(), "GZXE01", "/a.iso", &error)) << error;
  EXPECT_EQ(read_text(dir / "images.toml"), kHeader + "GZXE01 = '/a.iso'\n");
}

TEST(RememberedImages, AFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  write_text(dir / "user", "a file where the folder should be");
  std::string error;
  EXPECT_FALSE(app::remember_image(dir / "user", "GZXE01", "/a.iso", &error));
  // The error names the images.toml path that could not be written.
  EXPECT_EQ(error, "cannot write " + (dir / "user" / "images.toml").string());
}

TEST(RememberedImages, WritersInThreadsAndProcessesLoseNoEntry) {
  TempDir dir;
  constexpr int kEach = 40;
  // Each writer remembers its own games; every one of them must be in the file at the end.
  auto write_all = [&](const std::string& writer) {
    bool ok = true;
    for (int i = 0; i < kEach; ++i)
      ok = app::remember_image(dir.path(), writer + std::to_string(i), "/isos/" + writer + ".iso", nullptr) && ok;
    return ok;
  };
  const std::vector<std::string> processes = {"p0_", "p1_"}, threads = {"t0_", "t1_", "t2_"};
  std::vector<pid_t> children;
  for (const std::string& writer : processes) {
    const pid_t pid = ::fork();
    // _exit ends the child without running exit handlers or static destructors inherited from the
    // test process.
    if (pid == 0) ::_exit(write_all(writer) ? 0 : 1);
    children.push_back(pid);
  }
  std::vector<std::thread> workers;
  std::atomic<int> failed{0};
  for (const std::string& writer : threads)
    workers.emplace_back([&, writer] { failed += write_all(writer) ? 0 : 1; });
  for (std::thread& worker : workers) worker.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(failed, 0);
  int missing = 0;
  // Counts every id of the five writers whose remembered path is not its writer's image.
  for (const std::vector<std::string>* writers : {&processes, &threads})
    for (const std::string& writer : *writers)
      for (int i = 0; i < kEach; ++i)
        missing += app::remembered_image(dir.path(), writer + std::to_string(i)) != "/isos/" + writer + ".iso";
  EXPECT_EQ(missing, 0);
}
