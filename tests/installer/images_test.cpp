/*
 * Tests how the installer recognises supported disc images. identify_image matches by header id
 * and then by the executable's SHA-1, and why_not_supported turns each refusal into one sentence.
 * find_images gathers at most one image per game from the command-line arguments or, with none,
 * from paths remembered in user/images.toml, then from the package's ISO and private folders. The
 * Games fixture writes two reference discs, GZXE01 and GZXE02, with different executables and
 * takes their digests, so later discs made from the same seeds match one game or the other.
 * Reporter messages are collected so each case can check what was skipped and why.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "disc/image.h"
#include "installer/images.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

using namespace testing_support;

namespace {

// The seed selects a 300-byte pattern, so equal seeds give equal executables and therefore equal
// digests.
std::vector<std::uint8_t> dol_of(std::uint32_t seed) { return make_dol({pattern(300, seed)}); }

// The SHA-1 of the image's main executable, read through disc::Image.
std::string digest_of_image(const std::filesystem::path& image) {
  disc::Image disc;
  EXPECT_TRUE(disc.open(image.string(), nullptr));
  return disc::dol_sha1(disc);
}

// A package of two games whose digests are taken from images made here.
struct Games {
  TempDir dir;
  installer::Package package;
  std::vector<std::string> messages;
  installer::Reporter reporter{[this](const std::string& m) { messages.push_back(m); }, [](double) {}};

  Games() {
    write_disc(dir / "ref1.iso", "GZXE01", dol_of(1), {});
    write_disc(dir / "ref2.iso", "GZXE02", dol_of(2), {});
    package.root = dir / "pkg";
    package.games = {{dir / "g1", "GZXE01", "TL 1", digest_of_image(dir / "ref1.iso"), "varnok-tl1"},
                     {dir / "g2", "GZXE02", "TL 2", digest_of_image(dir / "ref2.iso"), "varnok-tl2"}};
  }
  // Pointers into package.games; results of identify_image and ImagePair are compared with them by
  // address.
  const installer::GameInfo* tl1() const { return &package.games[0]; }
  const installer::GameInfo* tl2() const { return &package.games[1]; }
};

}  // namespace

TEST(IdentifyImage, HeaderIdFirstThenTheExecutable) {
  Games g;
  write_disc(g.dir / "a.iso", "GZXE02", dol_of(1), {});  // header says TL 2, holds TL 1's executable
  write_disc(g.dir / "b.iso", "ZZZZ99", dol_of(1), {});  // unknown header, TL 1's executable
  write_disc(g.dir / "c.iso", "ZZZZ99", dol_of(7), {});
  // A header id naming a supported game decides, even when the executable belongs to the other
  // game.
  EXPECT_EQ(installer::identify_image(g.package, (g.dir / "a.iso").string()), g.tl2());
  // An unknown header falls back to matching the executable's digest.
  EXPECT_EQ(installer::identify_image(g.package, (g.dir / "b.iso").string()), g.tl1());
  EXPECT_EQ(installer::identify_image(g.package, (g.dir / "c.iso").string()), nullptr);
  // A missing file gives nullptr rather than an error.
  EXPECT_EQ(installer::identify_image(g.package, (g.dir / "missing.iso").string()), nullptr);
}

TEST(WhyNotSupported, Reasons) {
  Games g;
  write_disc(g.dir / "other.iso", "GALE01", dol_of(7), {});
  // A header id made of control bytes; the expected reason shows them as \xHH escapes.
  write_disc(g.dir / "raw.iso", std::string("G\x1b[2J\x01", 6), dol_of(7), {});
  write_text(g.dir / "text.iso", std::string(1024, 't'));
  write_text(g.dir / "IMAGE.RVZ", "compressed");
  // A folder with an image's name is reported as no such file, like a missing one.
  std::filesystem::create_directories(g.dir / "folder.iso");
  // A named pipe must be recognised and skipped without blocking on it.
  ASSERT_EQ(::mkfifo((g.dir / "pipe.iso").c_str(), 0644), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"missing.iso", "no such file; skipped"},
      {"folder.iso", "no such file; skipped"},
      {"pipe.iso", "a named pipe, not a disc image file; skipped"},
      {"/dev/zero", "a device, not a disc image file; skipped"},
      {"IMAGE.RVZ", "a compressed image; convert it to .iso with Dolphin (see ISO/README.txt)"},
      {"text.iso", "not a GameCube or Triforce disc image; skipped"},
      {"other.iso",
       "its game is GALE01, not a supported release (Varnok needs GZXE01 or GZXE02, the USA releases); skipped"},
      // Bytes from the disc never reach the terminal raw.
      {"raw.iso",
       "its game is G\\x1B[2J\\x01, not a supported release (Varnok needs GZXE01 or GZXE02, the USA releases); "
       "skipped"},
  };
  for (const auto& [file, reason] : cases)
    EXPECT_EQ(installer::why_not_supported(g.package, (g.dir / file).string()), reason) << file;
}

TEST(FindImages, ArgumentsAreTheOnlySourceAndKeepTheirOrder) {
  Games g;
  write_disc(g.dir / "one.iso", "GZXE01", dol_of(1), {});
  write_disc(g.dir / "two.gcm", "GZXE02", dol_of(2), {});
  write_disc(g.dir / "one-again.iso", "GZXE01", dol_of(1), {});
  // An image in the package's ISO folder must be ignored when arguments are given.
  write_disc(g.package.root / "ISO" / "ignored.iso", "GZXE01", dol_of(1), {});
  // A relative path with a .. part, which find_images must turn into the absolute, normal path of
  // two.gcm.
  const std::string relative = std::filesystem::relative(g.dir / "x" / ".." / "two.gcm").string();
  auto pairs = installer::find_images(
      g.package, {relative, (g.dir / "missing.iso").string(), (g.dir / "one.iso").string(),
                  (g.dir / "one-again.iso").string()},
      g.reporter);
  // Two pairs from four arguments: the missing file is reported, and one-again.iso is dropped
  // silently because one.iso already gave GZXE01; the order follows the arguments.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], installer::ImagePair(g.tl2(), (g.dir / "two.gcm").string()));  // absolute, normal
  EXPECT_EQ(pairs[1], installer::ImagePair(g.tl1(), (g.dir / "one.iso").string()));
  EXPECT_EQ(g.messages, std::vector<std::string>{(g.dir / "missing.iso").string() + ": no such file; skipped"});
}

TEST(FindImages, RememberedImagesThenIsoThenPrivateInPackageOrder) {
  Games g;
  const auto iso = g.package.root / "ISO";
  const auto priv = g.package.root / "private";
  write_disc(priv / "tl2.iso", "GZXE02", dol_of(2), {});
  write_disc(iso / "sub" / "tl1.iso", "GZXE01", dol_of(1), {});
  // A second GZXE01 image in private; the one found in ISO is used instead.
  write_disc(priv / "tl1-private.iso", "GZXE01", dol_of(1), {});
  write_text(iso / "notes.txt", "not looked at");
  write_text(iso / "x.iso", "plain text");
  write_text(iso / "y.RVZ", "compressed");
  std::filesystem::create_directories(iso / "z.iso");
  ASSERT_EQ(::mkfifo((iso / "pipe.iso").c_str(), 0644), 0);  // must not block the walk

  auto pairs = installer::find_images(g.package, {}, g.reporter);
  ASSERT_EQ(pairs.size(), 2u);
  // Pairs come in package order, TL 1 then TL 2, not in the order the folders were searched.
  EXPECT_EQ(pairs[0], installer::ImagePair(g.tl1(), (iso / "sub" / "tl1.iso").string()));
  EXPECT_EQ(pairs[1], installer::ImagePair(g.tl2(), (priv / "tl2.iso").string()));
  // Sorted so the check does not depend on the walk's order; each message gives only the file's
  // name.
  std::vector<std::string> sorted = g.messages;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        "pipe.iso: a named pipe, not a disc image file; skipped",
                        "x.iso: not a GameCube or Triforce disc image; skipped",
                        "y.RVZ: a compressed image; convert it to .iso with Dolphin (see ISO/README.txt)",
                        "z.iso: no such file; skipped"}));

  // A remembered image wins, silently; one that now holds another game is passed over.
  write_disc(g.dir / "remembered.iso", "GZXE02", dol_of(2), {});
  // Both ids point at one file, which holds GZXE02; for GZXE01 the remembered path is passed over
  // and the ISO image is used again.
  write_text(g.package.root / "user" / "images.toml",
             "GZXE02 = '" + (g.dir / "remembered.iso").string() + "'\nGZXE01 = '" +
                 (g.dir / "remembered.iso").string() + "'\n");
  g.messages.clear();
  pairs = installer::find_images(g.package, {}, g.reporter);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], installer::ImagePair(g.tl1(), (iso / "sub" / "tl1.iso").string()));
  EXPECT_EQ(pairs[1], installer::ImagePair(g.tl2(), (g.dir / "remembered.iso").string()));
  // The same count as the walk alone gave, so neither the remembered image nor the one passed over
  // adds a message.
  EXPECT_EQ(g.messages.size(), 4u);
}

TEST(FindImages, PathsThatAreNotUtf8AreRefusedAndNeverStoredAsOthers) {
  Games g;
  // The byte \xFF never occurs in UTF-8, so this name is not valid text.
  const std::string bad = "tl1-\xFF.iso";
  write_disc(g.dir / bad, "GZXE01", dol_of(1), {});
  write_disc(g.package.root / "ISO" / bad, "GZXE01", dol_of(1), {});
  const std::string why = ": its path is not valid UTF-8 text, so it could not be found again from images.toml; "
                          "rename it; skipped";
  EXPECT_TRUE(installer::find_images(g.package, {(g.dir / bad).string()}, g.reporter).empty());
  EXPECT_TRUE(installer::find_images(g.package, {}, g.reporter).empty());
  // Both copies are refused for the same reason, the argument by its full path and the ISO file by
  // its name alone.
  EXPECT_EQ(g.messages, (std::vector<std::string>{(g.dir / bad).string() + why, bad + why}));
}
