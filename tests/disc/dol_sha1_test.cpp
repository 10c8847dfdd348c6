/*
 * Builds a disc image that holds a small executable and writes the same executable to a file of
 * its own. Checks that disc::dol_sha1 matches the 40 hex digits sha1sum prints for that file. Also
 * checks that an image that was never opened gives an empty string.
 */
#include <gtest/gtest.h>

#include "disc/image.h"
#include "support/disc_writer.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

using namespace testing_support;

// The digest of the extracted executable, checked against the system's sha1sum.
TEST(DolSha1, DigestOfTheExtractedExecutable) {
  TempDir dir;
  const auto dol = make_dol({pattern(0x1234, 9), pattern(0x80, 10)});
  write_disc(dir / "disc.iso", "GZXE01", dol, {{"opening.bnr", pattern(64, 11)}});
  write_bytes(dir / "main.dol", dol);
  const testing_support::Run reference = spawn({"sha1sum", (dir / "main.dol").string()});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;

  disc::Image image;
  ASSERT_TRUE(image.open((dir / "disc.iso").string(), nullptr));
  EXPECT_EQ(disc::dol_sha1(image), reference.out.substr(0, 40));

  disc::Image closed;
  EXPECT_EQ(disc::dol_sha1(closed), "");
}

}  // namespace
