// The disc image check against a table of known dumps made here from the test's own bytes.
#include <gtest/gtest.h>

#include <atomic>

#include "image_fixture.h"
#include "launcher/core/dump_check.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

using launcher::DumpReport;
using launcher::KnownDump;
using testing_support::pattern;
using testing_support::TempDir;
using Bytes = std::vector<std::uint8_t>;

namespace {

// 3 MiB plus 100 bytes is 3145828, which is 4 past a multiple of 8, so padding appended after the
// good bytes does not start on an 8-byte boundary of the file; megabytes() still prints it as "3
// MB", which is why every size note below says 3 MB.
constexpr std::uint64_t kGood = (3u << 20) + 100;  // a size that is no multiple of 8
// The padding pattern the table may allow; with_padding repeats it, starting from its first byte
// right after the good bytes.
constexpr std::array<std::uint8_t, 8> kFill = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

// The table is built from a separate call, so every verdict relies on pattern giving the same
// bytes for the same arguments each time.
Bytes good_bytes() { return pattern(kGood, 5); }

// Appends count bytes, cycling through kFill; a count of 12 gives one whole 8-byte run and then 00
// 00 00 00, half a run.
Bytes with_padding(Bytes bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(kFill[i % 8]);
  return bytes;
}

// The table the test checks against: the good bytes, padding allowed, and one area that
// the damaged dumps have filled with zeros.
constexpr std::uint64_t kDamagedAt = 1u << 20, kDamagedLength = 4096;
const char* const kDamagedNote = "A texture is damaged.";

// Builds a one-entry table for GZXE01 from the good bytes. With padding, kFill is allowed after
// them. With damaged, it adds a region whose digest is that of 4096 zero bytes at 1 MiB, so an
// image zeroed there matches it and gets kDamagedNote.
launcher::KnownDumps table(bool padding, bool damaged) {
  KnownDump dump = image_fixture::dump_of("GZXE01", good_bytes());
  if (padding) dump.padding = kFill;
  if (damaged) {
    const Bytes zeros(kDamagedLength, 0);
    dump.damaged = launcher::DamagedRegion{kDamagedAt, kDamagedLength,
                                           image_fixture::sha1_hex(zeros.data(), zeros.size()), kDamagedNote};
  }
  return {dump};
}

struct Case {
  const char* name;
  Bytes bytes;
  bool padding, damaged;
  int state;
  std::string note;
  bool digest_read;  // whether the whole image was read
};

// XOR with the nonzero 0x5A always changes the byte, so the result differs from the input at
// exactly that one position.
Bytes changed(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0x5A;
  return bytes;
}

Bytes shorter(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

Bytes damaged(Bytes bytes) {
  // Zeros exactly the region that table(..., true) describes, so the SHA-1 of that area matches
  // the damaged entry.
  std::fill(bytes.begin() + kDamagedAt, bytes.begin() + kDamagedAt + kDamagedLength, 0);
  return bytes;
}

}  // namespace

TEST(VerifyImage, Verdicts) {
  // Both sizes print as 3 MB because megabytes rounds to whole MiB: kGood plus 12 bytes is still
  // about 3.0001 MiB.
  const std::string not_padding = "It is 3 MB, larger than the good dump (3 MB), and the rest is not padding.";
  const std::string differs = "This image differs from a known good dump. Expect issues in game";
  // A short image, or a tail that is not whole kFill runs, is decided without reading the digest.
  // The damaged area is checked before the whole digest, so its note wins even when other bytes
  // differ. The whole digest leaves bytes 0 to 63 out but reaches the last byte.
  const Case cases[] = {
      {"good", good_bytes(), true, true, launcher::kDumpGood, "", true},
      {"one byte short", shorter(good_bytes()), true, true, launcher::kDumpUnknown,
       "It is 3 MB, smaller than the good dump (3 MB): it may be cut short.", false},
      {"padded", with_padding(good_bytes(), 2u << 20), true, false, launcher::kDumpGood,
       "It has 2 MB of padding at the end (Still Valid)", true},
      {"padded, and a byte differs", with_padding(changed(good_bytes(), 200), 2u << 20), true, false,
       launcher::kDumpUnknown, differs, true},
      {"longer by bytes that are no whole words", with_padding(good_bytes(), 12), true, false, launcher::kDumpUnknown,
       not_padding, false},
      {"longer, and the tail is not the pattern", changed(with_padding(good_bytes(), 64), kGood + 60), true, false,
       launcher::kDumpUnknown, not_padding, false},
      {"padded, for a dump without a pattern", with_padding(good_bytes(), 64), false, false, launcher::kDumpUnknown,
       not_padding, false},
      {"damaged area", damaged(good_bytes()), true, true, launcher::kDumpKnownBad, kDamagedNote, false},
      {"damaged area, the rest differing too", changed(damaged(good_bytes()), 100), true, true,
       launcher::kDumpKnownBad, kDamagedNote, false},
      {"the first 64 bytes differ", changed(changed(good_bytes(), 0), 63), true, true, launcher::kDumpGood, "", true},
      {"the last byte differs", changed(good_bytes(), kGood - 1), true, true, launcher::kDumpUnknown, differs, true},
  };
  // One directory serves all cases; each case overwrites image.iso before its check.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_bytes(dir / "image.iso", c.bytes);
    // Progress calls come only while the whole digest is read, so an empty list means the check
    // decided without it.
    std::vector<double> fractions;
    DumpReport report;
    std::string error;
    // A verdict of unknown or known bad is still a successful check; verify_image returns false
    // only for the failures in the Failures test.
    ASSERT_TRUE(launcher::verify_image((dir / "image.iso").string(), "GZXE01",
                                       [&](double f) { fractions.push_back(f); }, nullptr, &report, &error,
                                       table(c.padding, c.damaged)))
        << error;
    EXPECT_EQ(report.state, c.state);
    EXPECT_EQ(report.note, c.note);
    // The dump name comes from image_fixture::dump_of, whatever the verdict.
    EXPECT_EQ(report.dump, "GZXE01 test dump");
    EXPECT_EQ(!fractions.empty(), c.digest_read);
  }
}

TEST(VerifyImage, ProgressGoesPieceByPieceToOne) {
  TempDir dir;
  const Bytes bytes = pattern(40u << 20, 3);
  testing_support::write_bytes(dir / "big.iso", bytes);
  std::vector<double> fractions;
  DumpReport report;
  std::string error;
  ASSERT_TRUE(launcher::verify_image((dir / "big.iso").string(), "GZXE01", [&](double f) { fractions.push_back(f); },
                                     nullptr, &report, &error, {image_fixture::dump_of("GZXE01", bytes)}));
  EXPECT_EQ(report.state, launcher::kDumpGood);
  // Pieces of 16 MiB from byte 64 on; the last one ends at the end.
  const double size = static_cast<double>(bytes.size());
  // Worked: the first two pieces end at 64 + 16 MiB and 64 + 32 MiB. The third, 8 MiB minus 64
  // bytes long, ends at the last byte and gives 1.0.
  EXPECT_EQ(fractions, (std::vector<double>{(64 + (16 << 20)) / size, (64 + (32 << 20)) / size, 1.0}));
}

TEST(VerifyImage, Failures) {
  TempDir dir;
  testing_support::write_bytes(dir / "good.iso", good_bytes());
  testing_support::write_bytes(dir / "damaged.iso", damaged(good_bytes()));
  // 72 bytes are nine whole kFill runs, so only the cancel can stop this image before its tail is
  // read.
  testing_support::write_bytes(dir / "long.iso", with_padding(good_bytes(), 64 + 8));
  std::filesystem::create_directories(dir / "folder.iso");
  const std::string missing = (dir / "missing.iso").string();
  // Already true before any call, so every check below sees the close at once.
  std::atomic<bool> cancelled{true};
  struct Failure {
    std::string path, id;
    const std::atomic<bool>* cancel;
    std::string error;
  };
  // "GZXE0" is a prefix of the table's id and still finds nothing, so ids are matched whole. File
  // errors put the path before the system's message.
  const Failure failures[] = {
      {(dir / "good.iso").string(), "GZXE02", nullptr, "there is no known dump of GZXE02 to check against"},
      {(dir / "good.iso").string(), "GZXE0", nullptr, "there is no known dump of GZXE0 to check against"},
      {missing, "GZXE01", nullptr, missing + ": No such file or directory"},
      {(dir / "folder.iso").string(), "GZXE01", nullptr, (dir / "folder.iso").string() + ": Is a directory"},
      // A close of the launcher stops every read of the check, not only the digest: the
      // damaged area and a long tail are not read either.
      {(dir / "good.iso").string(), "GZXE01", &cancelled, "cancelled"},
      {(dir / "damaged.iso").string(), "GZXE01", &cancelled, "cancelled"},
      {(dir / "long.iso").string(), "GZXE01", &cancelled, "cancelled"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.path + " " + f.id);
    DumpReport report;
    std::string error;
    // The full table, with padding and damaged area, is given, so those reads would take place if
    // the check were not cancelled.
    EXPECT_FALSE(launcher::verify_image(f.path, f.id, {}, f.cancel, &report, &error, table(true, true)));
    EXPECT_EQ(error, f.error);
  }
}

// Without a table argument, verify_image uses its built-in table, which has no entry for either
// id.
TEST(VerifyImage, TheBuiltInTableGuessesNoDump) {
  TempDir dir;
  testing_support::write_bytes(dir / "good.iso", good_bytes());
  for (const char* id : {"GZXE01", "GZXE02"}) {
    DumpReport report;
    std::string error;
    EXPECT_FALSE(launcher::verify_image((dir / "good.iso").string(), id, {}, nullptr, &report, &error));
    EXPECT_EQ(error, std::string("there is no known dump of ") + id + " to check against");
  }
}

TEST(VerifyImage, SmallRules) {
  // 524287 bytes is just under half a MiB and rounds to 0; 524288 is exactly half and rounds up to
  // 1; 1459978240 bytes is about 1392.34 MiB, so 1392.
  EXPECT_EQ(launcher::megabytes(524287), "0 MB");
  EXPECT_EQ(launcher::megabytes(524288), "1 MB");
  EXPECT_EQ(launcher::megabytes(1459978240), "1392 MB");

  // changed is true only when the whole percent goes up. 0.4% and 0.9% stay at 0, and 1.1% posts
  // 1. 1.9% is still 1, since it truncates. 50% posts, a second 50% does not, and 100% posts.
  launcher::WholePercent percent;
  const std::pair<double, bool> steps[] = {{0.004, false}, {0.009, false}, {0.011, true}, {0.019, false},
                                           {0.5, true},    {0.5, false},   {1.0, true}};
  for (const auto& [fraction, posted] : steps) EXPECT_EQ(percent.changed(fraction), posted) << fraction;

  // Word and state map both ways. verdict_state is case-sensitive, so "Good" falls back to
  // unknown, and kNotChecked also reads as "unknown".
  for (const auto& [word, state] : std::vector<std::pair<std::string, int>>{
           {"good", launcher::kDumpGood}, {"bad", launcher::kDumpKnownBad}, {"unknown", launcher::kDumpUnknown}}) {
    EXPECT_EQ(launcher::verdict_word(state), word);
    EXPECT_EQ(launcher::verdict_state(word), state);
  }
  EXPECT_EQ(launcher::verdict_state("Good"), launcher::kDumpUnknown);
  EXPECT_EQ(launcher::verdict_word(launcher::kNotChecked), "unknown");
}
