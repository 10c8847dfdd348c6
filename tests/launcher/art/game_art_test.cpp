// Game art from disc images made by the test: the pictures each game gets, the PNG
// files as an outside reader (ImageMagick) sees them, the stamp and the cache rules.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "launcher/art/game_art.h"
#include "launcher/art/gx_texture.h"
#include "outside_png.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"
#include "texture_writer.h"

namespace {

using namespace art_testing;
using launcher::Picture;
using launcher::rgba;
using testing_support::DiscFile;
namespace fs = std::filesystem;

// Turns a filesystem path into the QString that the launcher's art functions take.
QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The PNG is decoded by the outside reader rather than the launcher's own code; ASSERT_TRUE
// returns only from this helper, so the calling test goes on after a missing file.
void expect_png(const fs::path& path, const Picture& expected) {
  SCOPED_TRACE(path.filename().string());
  ASSERT_TRUE(fs::exists(path));
  expect_same_picture(read_png_outside(path), expected);
}

// Only the folder's own entries are listed, so comparing the whole name set catches stale or extra
// files that extraction left behind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A picture whose every pixel differs from its neighbours, opaque.
Picture gradient(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  // Red is (x + seed) mod 256, green y mod 256, blue (x·y + seed) mod 128 and alpha 255; seed 3 at
  // (2, 1) gives rgba(5, 1, 5, 255).
  Picture p = solid(w, h, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) p.pixels[y * w + x] = rgba((x + seed) & 0xFF, y & 0xFF, (x * y + seed) & 0x7F, 255);
  return p;
}

// Copies the w × h box at (x0, y0) out of from; nothing is clipped, so the box must lie inside it.
Picture cut(const Picture& from, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h) {
  Picture p = solid(w, h, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) p.pixels[y * w + x] = from.pixels[(y0 + y) * from.width + x0 + x];
  return p;
}

// Pixels, alpha included, replace those of to rather than blend with them, and from must fit
// inside to at (x0, y0).
void paste(Picture& to, const Picture& from, std::uint32_t x0, std::uint32_t y0) {
  for (std::uint32_t y = 0; y < from.height; ++y)
    for (std::uint32_t x = 0; x < from.width; ++x) to.pixels[(y0 + y) * to.width + x0 + x] = from.pixels[y * from.width + x];
}

Bytes tpl_of(const std::vector<Picture>& pictures) {
  std::vector<TplImage> images;
  for (const Picture& p : pictures) images.push_back(rgba8_image(p));
  return make_tpl(images).bytes;
}

// A hero texture: four 320 × 128 tiles that join into one 640 × 256 picture.
struct Hero {
  // The TPL bytes of the four tiles, as a disc would hold them.
  Bytes file;
  // The single picture that extraction is expected to make from those tiles.
  Picture joined;
};
Hero hero(std::uint32_t seed) {
  Hero h{{}, solid(640, 256, 0)};
  std::vector<Picture> quarters;
  // Tile t goes to column t % 2 and row t / 2, so t = 3 lands at (320, 128), the bottom right;
  // seeds 40 apart make the quarters differ.
  for (std::uint32_t t = 0; t < 4; ++t) {
    quarters.push_back(gradient(320, 128, seed + 40 * t));
    paste(h.joined, quarters.back(), 320 * (t % 2), 128 * (t / 2));
  }
  h.file = tpl_of(quarters);
  return h;
}

class GameArtTest : public ::testing::Test {
 protected:
  fs::path write_disc(const std::string& name, const std::string& id, const std::vector<DiscFile>& files) {
    const fs::path path = dir_ / name;
    // Every disc gets the same DOL of one 64-byte zero section; only its files differ.
    testing_support::write_disc(path, id, testing_support::make_dol({Bytes(64, 0)}), files);
    return path;
  }
  fs::path art(const std::string& id) { return dir_ / "user" / "art" / id; }

  testing_support::TempDir dir_;
};

TEST_F(GameArtTest, SecondGameLogoMaskedCroppedAndTrimmedTileCroppedHeroesJoined) {
  // The logo: transparent but for a 100 × 30 box inside the crop box (55, 206, 457 × 116);
  // the mask halves the alpha of the box's left half.
  Picture logo_texture = solid(600, 400, rgba(9, 9, 9, 0));
  const Picture box = gradient(100, 30, 3);
  paste(logo_texture, box, 100, 250);
  Picture mask = solid(600, 400, 0xFFFFFFFF);
  // The grey column from x 100 to 149 covers the left half of the box (x 100 to 199); everywhere
  // else the mask is opaque white, so the expected logo keeps the box's colours and takes alpha
  // 128 only in that half.
  paste(mask, solid(50, 400, rgba(128, 128, 128, 255)), 100, 0);
  Picture expected_logo = box;
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 50; ++x) expected_logo.pixels[y * 100 + x] = (box.pixels[y * 100 + x] & 0xFFFFFF) | (128u << 24);

  const Picture tile_texture = gradient(256, 320, 5);
  const Hero h1a = hero(1), h2c = hero(2);
  // Beside the real textures the disc holds decoys: a file that is not a texture, a course texture
  // of one tile and a file outside the course naming, and none of them may yield a hero.
  const fs::path disc = write_disc(
      "tl2.iso", "GZXE02",
      {{"tpl2_at_sp_c27_logoset.tpl", wrap(tpl_of({logo_texture}))},
       {"tpl2_at_sp_c27_logoset_a.tpl", tpl_of({mask})},
       {"tpl2_sp_ed_100cc_07.tpl", tpl_of({tile_texture, gradient(8, 8, 0)})},
       {"course_1a.tpl", h1a.file},
       {"course_2c.tpl", wrap(h2c.file)},
       {"course_3d.tpl", Bytes(100, 0)},                     // not a texture file
       {"course_8h.tpl", tpl_of({gradient(640, 64, 1)})},  // one tile: nothing to join
       {"course_9a.tpl", h1a.file}});                       // not a course name
  fs::create_directories(art("GZXE02"));
  // A leftover file whose absence from the name set below shows that extraction clears the folder
  // first.
  testing_support::write_text(art("GZXE02") / "stale.png", "old");

  QString error;
  ASSERT_TRUE(launcher::extract_art(q(disc), "GZXE02", q(art("GZXE02")), &error)) << error.toStdString();
  EXPECT_EQ(names_in(art("GZXE02")),
            (std::set<std::string>{"art.toml", "hero_1a.png", "hero_2c.png", "logo.png", "tile.png"}));
  expect_png(art("GZXE02") / "logo.png", expected_logo);
  // The tile is the 228 × 228 square at (14, 80) of the first image; the second, 8 × 8 image of
  // that TPL plays no part.
  expect_png(art("GZXE02") / "tile.png", cut(tile_texture, 14, 80, 228, 228));
  expect_png(art("GZXE02") / "hero_1a.png", h1a.joined);
  expect_png(art("GZXE02") / "hero_2c.png", h2c.joined);
  // The stamp records the format version and the disc path, and cached_art below is checked
  // against that same path.
  EXPECT_EQ(testing_support::read_text(art("GZXE02") / "art.toml"),
            "version = 6\nimage = \"" + disc.string() + "\"\n");

  const launcher::GameArt cached = launcher::cached_art(q(art("GZXE02")), q(disc));
  EXPECT_TRUE(cached.valid);
  EXPECT_EQ(cached.logo, q(art("GZXE02") / "logo.png"));
  EXPECT_EQ(cached.tile, q(art("GZXE02") / "tile.png"));
  EXPECT_EQ(cached.heroes, QStringList({q(art("GZXE02") / "hero_1a.png"), q(art("GZXE02") / "hero_2c.png")}));
}

TEST_F(GameArtTest, FirstGameLogoJoinedCleanedOfItsBackdropAndTrimmed) {
  // The title: two 320 × 240 tiles on a light backdrop; a dark 200 × 60 logo and a speck.
  Picture title = solid(640, 240, rgba(230, 225, 235, 255));
  Picture logo = gradient(200, 60, 7);
  // The logo straddles the tile seam at x 320 only if joined; here it spans x 100 to 299, while
  // the 3 × 3 dark speck at (400, 100) stands apart and must not survive the trim.
  paste(title, logo, 100, 60);
  paste(title, solid(3, 3, rgba(10, 10, 10, 255)), 400, 100);
  const Picture tile_texture = gradient(256, 128, 11);
  const fs::path disc = write_disc("tl1.iso", "GZXE01",
                                   {{"E_sp_title.tpl", tpl_of({cut(title, 0, 0, 320, 240), cut(title, 320, 0, 320, 240)})},
                                    {"sprite_sel_3_5.tpl", wrap(tpl_of({tile_texture}))}});

  QString error;
  ASSERT_TRUE(launcher::extract_art(q(disc), "GZXE01", q(art("GZXE01")), &error)) << error.toStdString();
  EXPECT_EQ(names_in(art("GZXE01")), (std::set<std::string>{"art.toml", "logo.png", "tile.png"}));
  expect_png(art("GZXE01") / "logo.png", logo);
  // This game's tile is the middle 128 × 128 square of a 256 × 128 texture.
  expect_png(art("GZXE01") / "tile.png", cut(tile_texture, 64, 0, 128, 128));
}

TEST_F(GameArtTest, LogoWithoutMaskOrOutsideTheBox) {
  Picture logo_texture = solid(600, 400, 0);
  paste(logo_texture, gradient(10, 10, 1), 300, 300);
  const fs::path unmasked = write_disc("unmasked.iso", "GZXE02", {{"tpl2_at_sp_c27_logoset.tpl", tpl_of({logo_texture})}});
  // At most 206 high, the texture lies wholly above the crop box.
  const fs::path outside = write_disc("outside.iso", "GZXE02",
                                      {{"tpl2_at_sp_c27_logoset.tpl", tpl_of({gradient(600, 206, 1)})},
                                       {"tpl2_sp_ed_100cc_07.tpl", tpl_of({gradient(256, 320, 2)})}});
  QString error;
  ASSERT_TRUE(launcher::extract_art(q(unmasked), "GZXE02", q(art("GZXE02")), &error)) << error.toStdString();
  // Without a mask file the logo is the 10 × 10 box as it stands, trimmed out of the transparent
  // sheet.
  expect_png(art("GZXE02") / "logo.png", gradient(10, 10, 1));
  ASSERT_TRUE(launcher::extract_art(q(outside), "GZXE02", q(art("GZXE02")), &error)) << error.toStdString();
  // A logo texture with nothing inside the crop box yields no logo.png, yet the tile still comes
  // out and extract_art succeeds.
  EXPECT_EQ(names_in(art("GZXE02")), (std::set<std::string>{"art.toml", "tile.png"}));
}

// GABC01 is neither known game, so its title and tile textures are ignored and only the course
// hero is taken.
TEST_F(GameArtTest, OtherGamesGetHeroesOnlyAndNothingFoundStillStamps) {
  const Hero h = hero(3);
  const std::vector<DiscFile> logos = {{"E_sp_title.tpl", tpl_of({gradient(320, 240, 1), gradient(320, 240, 2)})},
                                       {"sprite_sel_3_5.tpl", tpl_of({gradient(256, 128, 1)})}};
  std::vector<DiscFile> with_hero = logos;
  with_hero.push_back({"course_5e.tpl", h.file});
  const fs::path heroes = write_disc("heroes.iso", "GABC01", with_hero);
  const fs::path none = write_disc("none.iso", "GABC01", logos);

  QString error;
  ASSERT_TRUE(launcher::extract_art(q(heroes), "GABC01", q(art("GABC01")), &error)) << error.toStdString();
  EXPECT_EQ(names_in(art("GABC01")), (std::set<std::string>{"art.toml", "hero_5e.png"}));

  // A disc with nothing to take fails with this message, yet the folder is left holding only a
  // stamp, which cached_art accepts as a valid, empty result.
  EXPECT_FALSE(launcher::extract_art(q(none), "GABC01", q(art("GABC01")), &error));
  EXPECT_EQ(error, "no pictures found on the disc");
  EXPECT_EQ(names_in(art("GABC01")), (std::set<std::string>{"art.toml"}));
  const launcher::GameArt cached = launcher::cached_art(q(art("GABC01")), q(none));
  EXPECT_TRUE(cached.valid);
  EXPECT_TRUE(cached.logo.isEmpty() && cached.tile.isEmpty() && cached.heroes.isEmpty());
}

TEST_F(GameArtTest, CacheIsCurrentOnlyForItsImageAndVersion) {
  const fs::path disc = write_disc("tl1.iso", "GZXE01",
                                   {{"sprite_sel_3_5.tpl", tpl_of({gradient(256, 128, 1)})}, {"course_1a.tpl", hero(1).file}});
  const fs::path folder = art("GZXE01");
  QString error;
  ASSERT_TRUE(launcher::extract_art(q(disc), "GZXE01", q(folder), &error)) << error.toStdString();
  testing_support::write_text(folder / "hero_10.png", "foreign");
  // Files written after extraction: hero_10.png fits the lower-case hero naming and is listed,
  // HERO_2A.PNG does not, and logo.png now exists even though the disc had no title.
  testing_support::write_text(folder / "HERO_2A.PNG", "foreign");
  testing_support::write_text(folder / "logo.png", "present");

  // hero_10 sorts before hero_1a because '0' precedes 'a'.
  const QStringList heroes = {q(folder / "hero_10.png"), q(folder / "hero_1a.png")};
  const std::string stamp = "version = 6\nimage = \"" + disc.string() + "\"\n";
  struct Case {
    const char* what;
    std::function<void()> change;
    QString image;
    bool valid;
  };
  // Cases run in order and are never undone: the stamp rewrites replace one another, and the last
  // case removes the stamp. A difference of a single byte, such as CRLF line ends or a trailing
  // '#', makes the cache stale.
  const std::vector<Case> cases = {
      {"as extracted, with foreign files", [] {}, q(disc), true},
      {"another image path", [] {}, q(dir_ / "other.iso"), false},
      {"another version", [&] { testing_support::write_text(folder / "art.toml", "version = 5\nimage = \"" + disc.string() + "\"\n"); },
       q(disc), false},
      {"other line ends", [&] { testing_support::write_text(folder / "art.toml", "version = 6\r\nimage = \"" + disc.string() + "\"\r\n"); },
       q(disc), false},
      {"a longer stamp", [&] { testing_support::write_text(folder / "art.toml", stamp + "#"); }, q(disc), false},
      {"no stamp", [&] { fs::remove(folder / "art.toml"); }, q(disc), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const launcher::GameArt cached = launcher::cached_art(q(folder), c.image);
    EXPECT_EQ(cached.valid, c.valid);
    EXPECT_EQ(cached.logo, c.valid ? q(folder / "logo.png") : QString());
    EXPECT_EQ(cached.tile, c.valid ? q(folder / "tile.png") : QString());
    EXPECT_EQ(cached.heroes, c.valid ? heroes : QStringList());
  }

  // Restores the exact stamp; a missing logo file then leaves the cache valid, with only the logo
  // path empty.
  testing_support::write_text(folder / "art.toml", stamp);
  fs::remove(folder / "logo.png");
  const launcher::GameArt without_logo = launcher::cached_art(q(folder), q(disc));
  EXPECT_TRUE(without_logo.valid);
  EXPECT_TRUE(without_logo.logo.isEmpty());
  EXPECT_FALSE(without_logo.tile.isEmpty());
}

TEST_F(GameArtTest, StampEscapesBackslashesThenQuotes) {
  const QString path = QStringLiteral("C:\\Games\\\"TL\"\\disc.iso");
  // Backslashes are doubled before quotes are escaped; the other order would double the backslash
  // just added before each quote.
  EXPECT_EQ(launcher::art_stamp(path), QStringLiteral("version = 6\nimage = \"C:\\\\Games\\\\\\\"TL\\\"\\\\disc.iso\"\n"));
  const fs::path folder = art("GZXE01");
  fs::create_directories(folder);
  QFile stamp(q(folder / "art.toml"));
  ASSERT_TRUE(stamp.open(QIODevice::WriteOnly));
  stamp.write(launcher::art_stamp(path).toUtf8());
  stamp.close();
  // A stamp written from art_stamp must be accepted by cached_art for the same path.
  EXPECT_TRUE(launcher::cached_art(q(folder), path).valid);
}

TEST_F(GameArtTest, RefusalsLeaveTheFolderAlone) {
  const fs::path disc = write_disc("tl1.iso", "GZXE01", {{"course_1a.tpl", hero(1).file}});
  const fs::path user = dir_ / "user";
  testing_support::write_text(user / "art" / "keep.txt", "user data");
  testing_support::write_text(user / "settings.toml", "user data");

  // Ids become the art folder's name; none of these may get as far as emptying it.
  for (const char* id : {"..", "", "GZXE0", "GZXE011", "../../", "GZXE0/", "GZ.E01", "GZXE0\xC3\xA9"}) {
    SCOPED_TRACE(id);
    QString error;
    const QString qid = QString::fromUtf8(id);
    // Lengths five and seven, path parts, a dot and a non-ASCII letter must all fail the same id
    // check; each folder lies under user/art, so a looser check could reach keep.txt or
    // settings.toml.
    EXPECT_FALSE(launcher::extract_art(q(disc), qid, q(user / "art" / id), &error));
    EXPECT_EQ(error, "\"" + qid + "\" is not a game id (6 ASCII letters or digits)");
  }
  EXPECT_EQ(testing_support::read_text(user / "art" / "keep.txt"), "user data");
  EXPECT_EQ(testing_support::read_text(user / "settings.toml"), "user data");

  QString error;
  testing_support::write_text(art("GZXE01") / "logo.png", "old");
  EXPECT_FALSE(launcher::extract_art(q(dir_ / "missing.iso"), "GZXE01", q(art("GZXE01")), &error));
  // An image that cannot be opened fails before the existing logo.png is touched.
  EXPECT_EQ(error, q(dir_ / "missing.iso") + ": cannot open");
  EXPECT_TRUE(fs::exists(art("GZXE01") / "logo.png"));

  // A file where the folder must be made.
  testing_support::write_text(dir_ / "blocked", "file");
  EXPECT_FALSE(launcher::extract_art(q(disc), "GZXE01", q(dir_ / "blocked" / "GZXE01"), &error));
  EXPECT_EQ(error, "cannot create " + q(dir_ / "blocked" / "GZXE01"));

  // An empty folder path names no folder; emptying it would empty the working folder.
  const fs::path working = dir_ / "working";
  testing_support::write_text(working / "keep.txt", "user data");
  const fs::path before = fs::current_path();
  fs::current_path(working);
  const bool made = launcher::extract_art(q(disc), "GZXE01", QString(), &error);
  fs::current_path(before);
  EXPECT_FALSE(made);
  // The message ends after its space because the folder path is empty.
  EXPECT_EQ(error, "cannot create ");
  EXPECT_TRUE(fs::exists(working / "keep.txt"));
}

}  // namespace
