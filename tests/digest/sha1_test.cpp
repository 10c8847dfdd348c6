/*
 * Tests the SHA-1 digest against the standard's example digests, against sha1sum on lengths around
 * the padding's edges, and for stream updates split at any point. The parameterized suite runs
 * each case twice. The first run uses the portable compression and the second the accelerated one.
 * SetUp swaps the process-wide block function and TearDown restores it, so cases must not run in
 * parallel within one process. Separate tests compare the two compression functions directly on
 * random states and check the hex formatting.
 */
#include "disc/sha1.h"

#include <gtest/gtest.h>

#include <random>

#include "digest_support.h"
#include "disc/sha1_impl.h"
#include "support/temp_dir.h"

namespace {

using digest_test::random_bytes;

// One parameter: a display name, the block function to install, and whether it needs the
// processor's SHA instructions.
struct Sha1Path {
  const char* name;
  disc::Sha1Blocks blocks;
  bool accelerated;
};
// CTest lists a case with its parameter: the path's name, not its bytes.
void PrintTo(const Sha1Path& path, std::ostream* out) { *out << path.name; }

// Every case runs once on the portable compression and once on the processor's SHA
// instructions (skipped where the processor has none).
class Sha1Test : public ::testing::TestWithParam<Sha1Path> {
 protected:
  void SetUp() override {
    if (GetParam().accelerated && !disc::sha1_accelerated_available())
      GTEST_SKIP() << "this processor has no SHA instructions";
    // sha1_set_blocks hands back the function that was installed before, and TearDown puts it
    // back. A skipped case never gets here, so previous_ stays null and TearDown leaves the global
    // alone.
    previous_ = disc::sha1_set_blocks(GetParam().blocks);
  }
  void TearDown() override {
    if (previous_) disc::sha1_set_blocks(previous_);
  }

 private:
  disc::Sha1Blocks previous_ = nullptr;
};

std::string sha1_hex(const std::vector<std::uint8_t>& bytes) {
  return disc::to_hex(disc::sha1(bytes.data(), bytes.size()));
}

TEST_P(Sha1Test, GivesTheStandardsExampleDigests) {
  const char* expected[] = {
      "da39a3ee5e6b4b0d3255bfef95601890afd80709",  // empty
      "a9993e364706816aba3e25717850c26c9cd0d89d",  // abc
      "84983e441c3bd26ebaae4aa1f95129e5e54670f1",  // 448 bits
      "a49b2446a02c645bf419f995b67091253a04a259",  // 896 bits
      "34aa973cd4c4daa4f61eeb2bdbad27316534016f",  // one million a
  };
  const auto examples = digest_test::standard_examples();
  for (std::size_t i = 0; i < examples.size(); ++i) {
    SCOPED_TRACE(examples[i].name);
    const std::string& m = examples[i].message;
    // Each example goes through both the one-shot call and a single stream update, so both entry
    // points must give the standard's digest.
    EXPECT_EQ(disc::to_hex(disc::sha1(m.data(), m.size())), expected[i]);
    disc::Sha1Stream stream;
    stream.update(m.data(), m.size());
    EXPECT_EQ(disc::to_hex(stream.finish()), expected[i]);
  }
}

// Lengths around the padding's edges: a last block of 55 bytes still holds the length,
// 56 to 63 need a second block, 64 leaves a block of padding only.
TEST_P(Sha1Test, PadsEveryTailLengthAsCoreutilsDoes) {
  // Example: 64 * 9 + 55 = 631 bytes is nine full blocks plus a 55-byte tail. In that tail the pad
  // byte and the 8-byte length just fill the last block, since 55 + 1 + 8 = 64.
  const std::size_t lengths[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 64 * 9 + 55, 1000};
  testing_support::TempDir dir;
  std::vector<std::filesystem::path> files;
  std::vector<std::string> ours;
  for (std::size_t length : lengths) {
    // Seeding with the length gives each file reproducible bytes that differ from the other files'
    // bytes.
    const auto bytes = random_bytes(length, static_cast<std::uint32_t>(length));
    files.push_back(dir / ("m" + std::to_string(length)));
    digest_test::write_bytes(files.back(), bytes);
    ours.push_back(sha1_hex(bytes));
  }
  const auto reference = digest_test::coreutils_digests("sha1sum", files);
  // ASSERT ends the test when the tool failed, so reference[i] below is only read when every file
  // has a digest.
  ASSERT_EQ(reference.size(), files.size()) << "sha1sum could not be run";
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(ours[i], reference[i]) << lengths[i] << " bytes";
}

TEST_P(Sha1Test, AnySplitOverStreamUpdatesGivesTheOneShotDigest) {
  const auto bytes = random_bytes(5000, 7);
  const std::string whole = sha1_hex(bytes);
  // Every cut of a short message into two pieces, empty pieces included.
  for (std::size_t cut = 0; cut <= 300; ++cut) {
    disc::Sha1Stream stream;
    stream.update(bytes.data(), cut);
    stream.update(bytes.data() + cut, 300 - cut);
    // A cut of 0 or 300 puts the empty update first or last. Both must match the one-shot digest
    // of the same 300 bytes.
    ASSERT_EQ(disc::to_hex(stream.finish()), disc::to_hex(disc::sha1(bytes.data(), 300)))
        << "cut at " << cut;
  }
  // Many pieces of random sizes, some smaller and some larger than a block.
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    disc::Sha1Stream stream;
    std::size_t at = 0;
    while (at < bytes.size()) {
      // random() % 200 gives 0 to 199 bytes, so there are empty updates as well as pieces spanning
      // three 64-byte blocks. The min keeps the last piece within the buffer.
      const std::size_t piece = std::min<std::size_t>(random() % 200, bytes.size() - at);
      stream.update(bytes.data() + at, piece);
      at += piece;
    }
    ASSERT_EQ(disc::to_hex(stream.finish()), whole) << "round " << round;
  }
}

// The name generator gives each case a suffix of portable or accelerated instead of a numeric
// index.
INSTANTIATE_TEST_SUITE_P(Paths, Sha1Test,
                         ::testing::Values(Sha1Path{"portable", disc::sha1_blocks_portable, false},
                                           Sha1Path{"accelerated", disc::sha1_blocks_accelerated,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sha1Compression, AcceleratedMatchesPortableOnRandomStatesAndBlocks) {
  if (!disc::sha1_accelerated_available()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 random(3);
  for (std::uint32_t blocks = 1; blocks <= 40; ++blocks) {
    const auto data = random_bytes(blocks * 64, blocks);
    std::uint32_t portable[5], accelerated[5];
    // Both arrays start from the same random words rather than the SHA-1 initial state. This
    // compares the two functions on arbitrary chaining values, over 1 to 40 consecutive blocks.
    for (int i = 0; i < 5; ++i) portable[i] = accelerated[i] = static_cast<std::uint32_t>(random());
    disc::sha1_blocks_portable(portable, data.data(), blocks);
    disc::sha1_blocks_accelerated(accelerated, data.data(), blocks);
    for (int i = 0; i < 5; ++i)
      ASSERT_EQ(accelerated[i], portable[i]) << blocks << " blocks, word " << i;
  }
}

TEST(Sha1Hex, WritesEveryByteAsTwoLowerCaseDigits) {
  const std::array<std::uint8_t, 20> digest = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
                                               0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54,
                                               0x32, 0x10, 0x00, 0x0f, 0xf0, 0xff};
  // The digest holds all sixteen digit values and bytes with a zero nibble (0x00, 0x0f, 0xf0),
  // each of which must still print as two digits.
  EXPECT_EQ(disc::to_hex(digest), "0123456789abcdeffedcba9876543210000ff0ff");
}

}  // namespace
