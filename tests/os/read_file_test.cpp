/*
 * Tests read_file_if_present, which tells kMissing, kRead and kFailed apart and fills bytes only
 * on kRead.
 */
#include "os/read_file.h"

#include <gtest/gtest.h>

#include "os/utf8.h"
#include "support/temp_dir.h"

using testing_support::TempDir;
using testing_support::write_text;

TEST(ReadFile, TellsAMissingFileFromOneThatCannotBeRead) {
  TempDir dir;
  std::string bytes = "before", error;
  EXPECT_EQ(os::read_file_if_present(os::utf8(dir / "absent.toml"), &bytes, &error), os::ReadStatus::kMissing);
  EXPECT_EQ(bytes, "before");

  // The NUL at byte 6 must not end the read: all 8 bytes come back.
  write_text(dir / "a.toml", std::string("x = 1\n\0y", 8));
  EXPECT_EQ(os::read_file_if_present(os::utf8(dir / "a.toml"), &bytes, &error), os::ReadStatus::kRead);
  EXPECT_EQ(bytes, std::string("x = 1\n\0y", 8));

  // Below a file nothing can exist; a folder where the file must be cannot be read.
  EXPECT_EQ(os::read_file_if_present(os::utf8(dir / "a.toml" / "b.toml"), &bytes, &error),
            os::ReadStatus::kMissing);
  const std::string folder = os::utf8(dir.path());
  EXPECT_EQ(os::read_file_if_present(folder, &bytes, &error), os::ReadStatus::kFailed);
  // The error is "cannot read ", the path, then the system's text.
  EXPECT_EQ(error, "cannot read " + folder + ": Is a directory");
}
