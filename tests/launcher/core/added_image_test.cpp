// Identifying an image the user adds, where the rule differs from the builder's finder.
#include <gtest/gtest.h>

#include "app/images.h"
#include "image_fixture.h"
#include "launcher/core/added_image.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

using testing_support::TempDir;
namespace fs = std::filesystem;

TEST(IdentifyAddedImage, AnUnreadableExecutableMatchesNoGameByItsDigest) {
  // A source tree may leave a game's digest out; an image whose main.dol cannot be read
  // has no digest either, and the two must not count as equal.
  TempDir dir;
  image_fixture::Package package(dir / "pkg");
  testing_support::write_text(dir / "tree" / "games" / "tl1" / "game.toml",
                              "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'varnok-tl1'\n");
  launcher::Home home;
  std::string error;
  ASSERT_TRUE(launcher::load_home(dir / "tree", {}, &home, &error)) << error;

  std::vector<std::uint8_t> bytes = package.image_bytes("ZZZZ99", package.game(0).dol);
  testing_support::put_be32(bytes, 0x420, 0);  // no main.dol
  testing_support::write_bytes(dir / "no-dol.iso", bytes);
  std::string id;
  EXPECT_FALSE(launcher::identify_added_image(home, (dir / "no-dol.iso").string(), &id, &error));
  EXPECT_EQ(id, "");
  EXPECT_EQ(error, "This is ZZZZ99, not a game Varnok supports (Tarnello 1 or TL 2).");
  EXPECT_EQ(app::remembered_image(home.user, "GZXE01"), "");

  // The header's id is shown as the builder shows it.
  testing_support::write_bytes(dir / "odd.iso", package.image_bytes(std::string("G\x1b[2J\x01", 6), {1, 2}));
  EXPECT_FALSE(launcher::identify_added_image(home, (dir / "odd.iso").string(), &id, &error));
  EXPECT_EQ(error, "This is G\\x1B[2J\\x01, not a game Varnok supports (Tarnello 1 or TL 2).");
}
