/*
 * Checks that the os UTF-8 helpers pass a non-ASCII path and non-ASCII arguments through writing,
 * opening and conversion byte for byte, that opened files are close-on-exec, and that a missing
 * file opens as null.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "os/utf8.h"
#include "support/temp_dir.h"

using testing_support::TempDir;

TEST(Utf8, NonAsciiPathsAndArgumentsPassUnchanged) {
  TempDir dir;
  const std::string name = os::utf8(dir.path()) + "/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/disc.iso";
  testing_support::write_text(os::utf8_path(name), "x");
  std::FILE* f = os::fopen_utf8(name, "rb");
  ASSERT_NE(f, nullptr);
  // Our handles are never inherited by the programs we start.
  EXPECT_TRUE(::fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
  std::fclose(f);
  EXPECT_EQ(os::utf8(os::utf8_path(name)), name);

  // The empty argument checks that utf8_args keeps empty strings in place instead of dropping
  // them.
  char arg0[] = "varnok-cli", arg1[] = "", arg2[] = "\xE3\x83\x86.iso";
  char* argv[] = {arg0, arg1, arg2};
  EXPECT_EQ(os::utf8_args(3, argv), (std::vector<std::string>{"varnok-cli", "", "\xE3\x83\x86.iso"}));
  EXPECT_EQ(os::fopen_utf8(os::utf8(dir / "missing"), "rb"), nullptr);
}
