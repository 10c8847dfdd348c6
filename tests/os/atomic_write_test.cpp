/*
 * Tests write_file_atomically, which writes its target through a PATH.tmp file beside it and makes
 * missing parent folders. The cases are an empty write, a parent that is a file, a .tmp held by
 * another writer, and two threads writing at once while a third reads.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "os/atomic_write.h"
#include "os/utf8.h"
#include "support/temp_dir.h"

using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

TEST(AtomicWrite, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = os::utf8(dir / "a" / "b" / "images.toml");
  std::string error;
  // Zero bytes is a valid write, and the a/b folders are made on the way.
  ASSERT_TRUE(os::write_file_atomically(path, "", 0, &error)) << error;
  EXPECT_EQ(read_text(path), "");
  ASSERT_TRUE(os::write_file_atomically(path, "new", 3, &error)) << error;
  EXPECT_EQ(read_text(path), "new");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(AtomicWrite, ParentThatIsAFileGivesTheFolderError) {
  TempDir dir;
  write_text(dir / "file", "x");
  const std::string path = os::utf8(dir / "file" / "sub" / "out.txt");
  std::error_code folder_error;
  std::filesystem::create_directories(dir / "file" / "sub", folder_error);
  ASSERT_TRUE(folder_error);
  std::string error;
  EXPECT_FALSE(os::write_file_atomically(path, "x", 1, &error));
  // The expected message reuses the system's text for the same failed folder creation.
  EXPECT_EQ(error, "cannot write " + path + ": " + folder_error.message());
}

// Two writers of one target (the launcher and varnok-cli) must never share the
// temporary file: a writer that finds it locked fails and leaves it to its owner.
TEST(AtomicWrite, AWriterHoldingTheTemporaryFileIsLeftAlone) {
  TempDir dir;
  const std::string path = os::utf8(dir / "images.toml");
  write_text(path, "old");
  // The file is opened without O_TRUNC so the "half" bytes stay. The exclusive flock below is what
  // write_file_atomically must find in order to back off.
  int other = ::open((path + ".tmp").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::write(other, "half", 4), 4);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  std::string error;
  EXPECT_FALSE(os::write_file_atomically(path, "mine", 4, &error));
  EXPECT_EQ(error, "cannot write " + path + ": another program is writing it at the same moment");
  EXPECT_EQ(read_text(path), "old");
  EXPECT_EQ(read_text(path + ".tmp"), "half");  // not truncated, not deleted
  ::close(other);
}

TEST(AtomicWrite, ConcurrentWritersNeverTearTheTarget) {
  TempDir dir;
  const std::string path = os::utf8(dir / "shared.toml");
  const std::string a(256 * 1024, 'a'), b(128 * 1024, 'b');
  std::atomic<bool> torn{false};
  auto writer = [&](const std::string& text) {
    // A null error pointer is accepted.
    for (int i = 0; i < 200; ++i) os::write_file_atomically(path, text.data(), text.size(), nullptr);
  };
  std::thread reader([&] {
    for (int i = 0; i < 400; ++i) {
      std::string now = read_text(path);
      // An empty read is let through, since the reader may run before the first write lands. Any
      // other text must be one whole version.
      if (!now.empty() && now != a && now != b) torn = true;
    }
  });
  std::thread one(writer, a), two(writer, b);
  one.join();
  two.join();
  reader.join();
  EXPECT_FALSE(torn);
  std::string last = read_text(path);
  EXPECT_TRUE(last == a || last == b);
}
