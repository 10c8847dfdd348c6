#include "installer/sha256.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <random>

#include "digest_support.h"
#include "installer/sha256_impl.h"
#include "support/temp_dir.h"

namespace {

using digest_test::random_bytes;

struct Sha256Path {
  const char* name;
  installer::Sha256Blocks blocks;
  bool accelerated;
};
// CTest lists a case with its parameter: the path's name, not its bytes.
void PrintTo(const Sha256Path& path, std::ostream* out) { *out << path.name; }

// Every case runs once on the portable compression and once on the processor's SHA
// instructions (skipped where the processor has none).
class Sha256Test : public ::testing::TestWithParam<Sha256Path> {
 protected:
  void SetUp() override {
    if (GetParam().accelerated && !installer::sha256_accelerated_available())
      GTEST_SKIP() << "this processor has no SHA instructions";
    previous_ = installer::sha256_set_blocks(GetParam().blocks);
  }
  void TearDown() override {
    if (previous_) installer::sha256_set_blocks(previous_);
  }

 private:
  installer::Sha256Blocks previous_ = nullptr;
};

std::string sha256_hex(const void* data, std::size_t size) {
  installer::Sha256 digest;
  digest.update(data, size);
  return digest.hex();
}

TEST_P(Sha256Test, GivesTheStandardsExampleDigests) {
  const char* expected[] = {
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",  // empty
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",  // abc
      "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",  // 448 bits
      "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",  // 896 bits
      "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",  // one million a
  };
  const auto examples = digest_test::standard_examples();
  for (std::size_t i = 0; i < examples.size(); ++i) {
    SCOPED_TRACE(examples[i].name);
    EXPECT_EQ(sha256_hex(examples[i].message.data(), examples[i].message.size()), expected[i]);
  }
}

// Lengths around the padding's edges: a last block of 55 bytes still holds the length,
// 56 to 63 need a second block, 64 leaves a block of padding only. The files go
// through sha256_file, and the last one is read in several 1 MiB pieces.
TEST_P(Sha256Test, PadsEveryTailLengthAsCoreutilsDoes) {
  const std::size_t lengths[] = {
      0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 64 * 9 + 55, 1000, 3 * 1048576 + 1234};
  testing_support::TempDir dir;
  std::vector<std::filesystem::path> files;
  for (std::size_t length : lengths) {
    files.push_back(dir / ("m" + std::to_string(length)));
    digest_test::write_bytes(files.back(),
                             random_bytes(length, static_cast<std::uint32_t>(length)));
  }
  const auto reference = digest_test::coreutils_digests("sha256sum", files);
  ASSERT_EQ(reference.size(), files.size()) << "sha256sum could not be run";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto bytes = random_bytes(lengths[i], static_cast<std::uint32_t>(lengths[i]));
    EXPECT_EQ(sha256_hex(bytes.data(), bytes.size()), reference[i]) << lengths[i] << " bytes";
    EXPECT_EQ(installer::sha256_file(files[i].string()), reference[i]) << lengths[i] << " bytes";
  }
}

TEST_P(Sha256Test, AnySplitOverUpdatesGivesTheOneShotDigest) {
  const auto bytes = random_bytes(5000, 7);
  const std::string whole = sha256_hex(bytes.data(), bytes.size());
  // Every cut of a short message into two pieces, empty pieces included.
  const std::string short_whole = sha256_hex(bytes.data(), 300);
  for (std::size_t cut = 0; cut <= 300; ++cut) {
    installer::Sha256 digest;
    digest.update(bytes.data(), cut);
    digest.update(bytes.data() + cut, 300 - cut);
    ASSERT_EQ(digest.hex(), short_whole) << "cut at " << cut;
  }
  // Many pieces of random sizes, some smaller and some larger than a block.
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    installer::Sha256 digest;
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t piece = std::min<std::size_t>(random() % 200, bytes.size() - at);
      digest.update(bytes.data() + at, piece);
      at += piece;
    }
    ASSERT_EQ(digest.hex(), whole) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Sha256Test,
    ::testing::Values(Sha256Path{"portable", installer::sha256_blocks_portable, false},
                      Sha256Path{"accelerated", installer::sha256_blocks_accelerated, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256Compression, AcceleratedMatchesPortableOnRandomStatesAndBlocks) {
  if (!installer::sha256_accelerated_available())
    GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 random(3);
  for (std::uint32_t blocks = 1; blocks <= 40; ++blocks) {
    const auto data = random_bytes(blocks * 64, blocks);
    std::uint32_t portable[8], accelerated[8];
    for (int i = 0; i < 8; ++i) portable[i] = accelerated[i] = static_cast<std::uint32_t>(random());
    installer::sha256_blocks_portable(portable, data.data(), blocks);
    installer::sha256_blocks_accelerated(accelerated, data.data(), blocks);
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(accelerated[i], portable[i]) << blocks << " blocks, word " << i;
  }
}

// Only a regular file that reads to its end has a digest. A FIFO must not hold the
// caller waiting for a writer, and a read error must not pass off the bytes read so
// far as the file's digest.
TEST(Sha256File, GivesNoDigestForWhatIsNotAWholeRegularFile) {
  testing_support::TempDir dir;
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing file", (dir / "missing").string()},
      {"folder", (dir / "folder").string()},
      {"FIFO without a writer", fifo.string()},
      {"character device", "/dev/null"},
      // Regular by its type, but reading from offset 0 fails: nothing is mapped there.
      {"read error", "/proc/self/mem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = std::async(std::launch::async, [&] { return installer::sha256_file(c.path); });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Release a reader stuck on the FIFO so that the test can end.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "sha256_file did not return";
    }
    EXPECT_EQ(result.get(), "");
  }
}

}  // namespace
