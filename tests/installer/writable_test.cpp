/*
 * Tests installer::check_writable. On a writable folder it returns true and leaves a build folder
 * without its write-test file. When a file stands where the build folder must be, it returns false
 * with a message that names the folder and the system's reason.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "installer/writable.h"
#include "support/temp_dir.h"

using testing_support::TempDir;

TEST(Writable, AWritableFolderKeepsNoTestFile) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(installer::check_writable(dir.path(), &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "build"));
  EXPECT_FALSE(std::filesystem::exists(dir / "build" / "write-test"));
}

TEST(Writable, TheMessageNamesTheFolderWithItsOwnSeparatorsAndTheBareReason) {
  TempDir dir;
  // A plain file named build makes creating the build folder fail, so the check has to report it.
  testing_support::write_text(dir / "build", "a file where the folder must be");
  std::string error;
  // The folder is given with a "." segment and a trailing separator. The expected message shows it
  // as dir.path() plus a trailing separator, without the ".".
  EXPECT_FALSE(installer::check_writable(dir / "." / "", &error));
  std::error_code reason;
  // Repeating the same failing create_directories yields the system's own reason text. The
  // expected message is built from that text, so it does not depend on the platform's wording.
  std::filesystem::create_directories(dir / "build", reason);
  EXPECT_EQ(error, "Varnok cannot write to its folder, " + (dir.path() / "").string() + " (" +
                       reason.message() +
                       "). Move the Varnok folder somewhere you can write to, such as your Documents "
                       "folder (not Program Files), and open it again.");
}
