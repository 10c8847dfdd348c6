/*
 * Checks that the file reader and writer move bytes unchanged, including the 0x1A, carriage-return
 * and line-feed bytes that text-mode I/O would alter, and that a rewrite truncates. It also covers
 * an empty file, a missing file, a directory, an output path that cannot be opened and a device
 * that refuses writes. Each test works inside its own TempDir. Across the tests, the error string
 * is written only on failure and a null error pointer is accepted. The output vector is replaced
 * on success and left alone on failure.
 */
#include "recomp/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(FileIo, WritesAndReadsBackEveryByte) {
  TempDir dir;
  std::string path = (dir / "out.bin").string();
  std::vector<uint8_t> data;
  // The values i*7 truncated to 8 bits cycle through all 256 byte values, because 7 is odd, and
  // 200000 bytes is far more than a small buffer.
  for (int i = 0; i < 200000; ++i) data.push_back(uint8_t(i * 7));
  data[10] = 0x1A;  // a DOS end-of-file byte stays a byte
  data[11] = '\r';
  data[12] = '\n';
  // Preset, so the next check proves that success leaves the error untouched.
  std::string error = "untouched";
  ASSERT_TRUE(recomp::write_file(path, data.data(), data.size(), &error));
  EXPECT_EQ(error, "untouched");

  // Starts non-empty, so the equality shows the read replaces the contents rather than appending
  // to them.
  std::vector<uint8_t> back = {1, 2, 3};
  ASSERT_TRUE(recomp::read_file(path, &back, &error));
  EXPECT_EQ(back, data);

  // Truncates: a shorter second write leaves nothing of the first.
  ASSERT_TRUE(recomp::write_file(path, "ab", 2, nullptr));
  ASSERT_TRUE(recomp::read_file(path, &back, nullptr));
  EXPECT_EQ(back, (std::vector<uint8_t>{'a', 'b'}));
}

TEST(FileIo, EmptyFileReadsAsEmpty) {
  TempDir dir;
  std::string path = (dir / "empty").string();
  ASSERT_TRUE(recomp::write_file(path, nullptr, 0, nullptr));
  std::vector<uint8_t> bytes = {9};
  EXPECT_TRUE(recomp::read_file(path, &bytes, nullptr));
  EXPECT_TRUE(bytes.empty());
}

TEST(FileIo, MissingFileFailsAndLeavesBytes) {
  TempDir dir;
  std::string path = (dir / "missing.dol").string();
  std::vector<uint8_t> bytes = {1, 2};
  std::string error;
  EXPECT_FALSE(recomp::read_file(path, &bytes, &error));
  EXPECT_EQ(error, "cannot open " + path);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
  // A null error pointer still gives false on failure.
  EXPECT_FALSE(recomp::read_file(path, &bytes, nullptr));
}

TEST(FileIo, FolderIsNotReadAsAnEmptyFile) {
  TempDir dir;
  std::vector<uint8_t> bytes = {1};
  std::string error;
  EXPECT_FALSE(recomp::read_file(dir.path().string(), &bytes, &error));
  EXPECT_EQ(error, "cannot read " + dir.path().string() + ": Is a directory");
  EXPECT_EQ(bytes, std::vector<uint8_t>{1});
}

TEST(FileIo, WriteThatCannotOpenNamesThePath) {
  TempDir dir;
  std::string path = (dir / "no-such-folder" / "out.bin").string();
  std::string error;
  EXPECT_FALSE(recomp::write_file(path, "x", 1, &error));
  EXPECT_EQ(error, "cannot write " + path);
}

TEST(FileIo, FailedWriteSaysWhy) {
  // /dev/full opens and then refuses every byte, as a full disk does. The failure
  // may only show when the buffered bytes are flushed, so small and large writes
  // must both report it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Tries 1 byte and 1 MiB (1 << 20). The single byte can only fail when it is flushed, while the
  // large write can also fail during the write itself.
  for (std::size_t size : {std::size_t(1), std::size_t(1) << 20}) {
    std::vector<uint8_t> data(size, 0x55);
    std::string error = "stale";
    EXPECT_FALSE(recomp::write_file("/dev/full", data.data(), data.size(), &error)) << size;
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device") << size;
  }
}

}  // namespace
