// Pairing games with disc images and working out their states, on packages and a source
// tree made here, with a fake built game that answers --version.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/images.h"
#include "image_fixture.h"
#include "launcher/core/scan.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

using launcher::ScanResult;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;
namespace fs = std::filesystem;

namespace {

std::vector<ScanResult> scan(const launcher::Home& home, std::vector<std::string>* skipped = nullptr) {
  return launcher::scan_images(home, skipped);
}

// How often a fake game was asked for its version.
std::size_t probes(const fs::path& program) {
  const std::string runs = read_text(fs::path(program.string() + ".runs"));
  return static_cast<std::size_t>(std::count(runs.begin(), runs.end(), '\n'));
}

}  // namespace

TEST(ScanImages, StatesImagesAndPassedOverFiles) {
  TempDir dir;
  image_fixture::Package package(dir / "pkg");
  const fs::path iso = package.root() / "ISO", priv = package.root() / "private";
  package.write_image(iso / "tl1.iso", 0);
  package.write_image(priv / "deeper" / "TL2.GCM", 1);
  package.write_image(priv / "tl1-copy.iso", 0);  // the first image found wins, silently
  package.write_image(iso / "tl2-\xFF.iso", 1);    // a path images.toml cannot hold
  testing_support::write_bytes(iso / "other.iso", package.image_bytes("GALE01", testing_support::make_dol({{1, 2}})));
  write_text(iso / "tl2.rvz", "compressed");
  write_text(iso / "notes.txt", "not an image");
  fs::create_directories(iso / "folder.iso");  // no file: no line
  package.install(0, image_fixture::kVersion);
  package.install(1, "1.0.3");

  std::vector<std::string> skipped;
  std::vector<ScanResult> results = scan(package.load(), &skipped);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].state, launcher::kReady);
  EXPECT_EQ(results[0].image, (iso / "tl1.iso").string());
  EXPECT_EQ(results[1].state, launcher::kOutOfDate);
  EXPECT_EQ(results[1].image, (priv / "deeper" / "TL2.GCM").string());
  EXPECT_EQ(results[1].note, "");
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::string>{
                         "other.iso: its game is GALE01, not a supported release (Varnok needs GZXE01 or GZXE02, "
                         "the USA releases); skipped",
                         "tl2-\xFF.iso: its path is not valid UTF-8 text, so it could not be found again from "
                         "images.toml; rename it; skipped",
                         "tl2.rvz: a compressed image; convert it to .iso with Dolphin (see ISO/README.txt)"}));
  // Each built game answered once.
  EXPECT_EQ(probes(package.root() / "varnok-tl1"), 1u);
  EXPECT_EQ(probes(package.root() / "varnok-tl2"), 1u);

  // A built game without an image needs one; an image without a program needs a build.
  fs::remove(priv / "deeper" / "TL2.GCM");
  fs::remove(package.root() / "varnok-tl1");
  results = scan(package.load());
  EXPECT_EQ(results[0].state, launcher::kNotBuilt);
  EXPECT_EQ(results[1].state, launcher::kNoImage);
  EXPECT_EQ(results[1].image, "");
  EXPECT_EQ(probes(package.root() / "varnok-tl2"), 1u);  // not asked without an image
}

TEST(ScanImages, RememberedImages) {
  TempDir dir;
  image_fixture::Package package(dir / "pkg");
  const fs::path user = package.root() / "user";
  const std::string gone = (dir / "moved" / "tl2.iso").string();
  ASSERT_TRUE(app::remember_image(user, "GZXE02", gone, nullptr));

  std::vector<ScanResult> results = scan(package.load());
  EXPECT_EQ(results[1].state, launcher::kNoImage);
  EXPECT_EQ(results[1].note, "Its disc image is no longer at " + gone + ". Add it again from where it is now.");
  EXPECT_EQ(results[0].note, "");  // nothing was remembered for it

  // A copy in ISO takes its place, without the note.
  package.write_image(package.root() / "ISO" / "tl2.iso", 1);
  results = scan(package.load());
  EXPECT_EQ(results[1].state, launcher::kNotBuilt);
  EXPECT_EQ(results[1].image, (package.root() / "ISO" / "tl2.iso").string());
  EXPECT_EQ(results[1].note, "");

  // An image the launcher remembered is used as it is, even when another game's image
  // now lies at that path; a build's remembered image is paired only with its own game.
  const std::string elsewhere = (dir / "elsewhere.iso").string();
  package.write_image(elsewhere, 1);
  ASSERT_TRUE(app::remember_image(user, "GZXE01", elsewhere, nullptr));
  results = scan(package.load());
  EXPECT_EQ(results[0].image, elsewhere);
  const fs::path launcher_user = dir / "launcher-user";
  results = scan(package.load(launcher_user));
  EXPECT_EQ(results[0].image, "");  // the build's entry names TL 2's image
  EXPECT_EQ(results[0].note, "");
  ASSERT_TRUE(app::remember_image(launcher_user, "GZXE01", elsewhere, nullptr));
  EXPECT_EQ(scan(package.load(launcher_user))[0].image, elsewhere);
}

TEST(ScanImages, ASourceTreeGameIsReadyWhateverVersionItNames) {
  TempDir dir;
  image_fixture::Package package(dir / "pkg");
  const fs::path tree = dir / "tree";
  write_text(tree / "games" / "tl1" / "game.toml",
             "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\ndol_sha1 = '" +
                 image_fixture::sha1_hex(package.game(0).dol.data(), package.game(0).dol.size()) + "'\n");
  package.write_image(tree / "ISO" / "tl1.iso", 0);
  launcher::Home home;
  std::string error;
  ASSERT_TRUE(launcher::load_home(tree, {}, &home, &error)) << error;
  EXPECT_EQ(scan(home)[0].state, launcher::kNotBuilt);

  const fs::path program = tree / "build" / "clang-cl" / "games" / "tl1" / "varnok-tl1";
  fs::create_directories(program.parent_path());
  fs::copy_file(FAKE_GAME, program);
  write_text(fs::path(program.string() + ".version"), "0.9\n");
  ASSERT_TRUE(launcher::load_home(tree, {}, &home, &error)) << error;
  const std::vector<ScanResult> results = scan(home);
  EXPECT_EQ(results[0].state, launcher::kReady);
  EXPECT_EQ(results[0].image, (tree / "ISO" / "tl1.iso").string());
  EXPECT_EQ(probes(program), 0u);
}

TEST(ScanImages, AHomeWithoutGamesHasNoResults) {
  EXPECT_TRUE(scan(launcher::Home()).empty());
}
