/*
 * Builds a two-game package home on disk and checks that the launcher can take every game's
 * pictures from it. Textures are drawn here as solid colours from the header's constants, packed
 * as TPL files and written into one disc image per game. The first game is installed, and the user
 * folder gets settings, cards, backups, a log and PNG screenshots, with a news feed and release
 * notes at the root. make then runs a real Launcher controller over the home, waits for its
 * pictures to settle and fails when any game row lacks a logo, tile or hero picture.
 */
#include "window_home.h"

#include <QString>

#include "image_fixture.h"
#include "launcher/art/png_writer.h"
#include "launcher/core/launcher.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"
#include "texture_writer.h"

namespace window_home {
namespace fs = std::filesystem;
using art_testing::Bytes;
using launcher::Picture;
using testing_support::DiscFile;
using testing_support::write_text;

namespace {

// Splits 0xRRGGBB into its three bytes and gives the pixel full alpha; for example 0x3CAA5A
// becomes rgba(0x3C, 0xAA, 0x5A, 255).
std::uint32_t opaque(std::uint32_t rgb) { return launcher::rgba(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255); }

// Paints a w × h box whose top left is (x0, y0) into the row-major pixels; nothing is clipped, so
// the box must lie inside the picture.
void fill(Picture& picture, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t pixel) {
  for (std::uint32_t y = y0; y < y0 + h; ++y)
    for (std::uint32_t x = x0; x < x0 + w; ++x) picture.pixels[y * picture.width + x] = pixel;
}

// Each picture becomes one RGBA8 image of a single TPL file, kept in the given order; only the
// file's bytes are returned.
Bytes tpl_of(const std::vector<Picture>& pictures) {
  std::vector<art_testing::TplImage> images;
  for (const Picture& picture : pictures) images.push_back(art_testing::rgba8_image(picture));
  return art_testing::make_tpl(images).bytes;
}

// A course picture as the discs keep it: four 320 × 128 tiles of one colour.
DiscFile hero(const std::string& course, std::uint32_t rgb) {
  const Picture quarter = art_testing::solid(320, 128, opaque(rgb));
  return {"course_" + course + ".tpl", tpl_of({quarter, quarter, quarter, quarter})};
}

// Tarnello's title screen: two 320 × 240 tiles on a light backdrop, the logo across both.
std::vector<DiscFile> first_game_textures() {
  const std::uint32_t backdrop = launcher::rgba(230, 225, 235, 255);
  Picture left = art_testing::solid(320, 240, backdrop), right = left;
  // The box covers x 100 to 319 on the left tile and x 0 to 179 on the right, so the joined title
  // holds one 400 × 100 logo from x 100 to 499.
  fill(left, 100, 60, 220, 100, opaque(kLogo1));
  fill(right, 0, 60, 180, 100, opaque(kLogo1));
  return {{"E_sp_title.tpl", tpl_of({left, right})},
          {"sprite_sel_3_5.tpl", art_testing::wrap(tpl_of({art_testing::solid(256, 128, opaque(kTile1))}))},
          hero("1a", kHero1a),
          hero("2b", kHero1b)};
}

// Tarnello 2's logo sheet: transparent but for the logo inside the box the logo is cut from.
std::vector<DiscFile> second_game_textures() {
  Picture sheet = art_testing::solid(600, 400, 0);
  // Only this 300 × 80 box is opaque; the rest of the sheet keeps pixel value 0, which has zero
  // alpha.
  fill(sheet, 100, 230, 300, 80, opaque(kLogo2));
  return {{"tpl2_at_sp_c27_logoset.tpl", art_testing::wrap(tpl_of({sheet}))},
          {"tpl2_sp_ed_100cc_07.tpl", tpl_of({art_testing::solid(256, 320, opaque(kTile2))})},
          hero("3c", kHero2)};
}

// The feed is written to news.toml, and the user's launcher settings point at it with a file URL,
// so no network is needed.
constexpr const char* kFeed = R"([[news]]
id = 'cup'
date = 2026-11-20
title = 'Winter cup at Hill Top'
tag = 'event'
pinned = true
body = '''Race the **Hill Top** circuit until 31 December; see [the rules](https://varnok.example/rules).'''
[[news]]
id = 'v105'
date = 2026-12-01
title = 'Version 1.0.5 builds a third faster'
tag = 'update'
link = 'https://varnok.example/1.0.5'
body = '''Builds take a third less time on eight cores.'''
)";

constexpr const char* kChangelog = R"(# Changes
## Unreleased
- soon
## 1.0.4
- Builds take a third less time on eight cores.
- The card picker remembers the last card per game.
)";

void write_user_folder(const fs::path& user) {
  write_text(user / "settings.toml", "[game]\ncard = 'Card 1'\n");
  // Three card files for GZXE01, with the settings naming Card 1 as the chosen one.
  for (const char* card : {"Card 1", "Card 2", "Time trial"}) write_text(user / "cards" / "GZXE01" / (std::string(card) + ".bin"), "PELKO001");
  write_text(user / "backups" / "2026-12-01 10-00-00" / "settings.toml", "[game]\ncard = 'Card 1'\n");
  write_text(user / "backups" / "2026-12-10 09-30-00 before restoring" / "backup_GZXE01.bin", std::string(2048, '\0'));
  write_text(user / "backup_GZXE01.bin", "DATA");
  std::string log;
  // Forty lines, for frames 60, 120 and so on up to 2400.
  for (int i = 1; i <= 40; ++i) log += "[main] frame " + std::to_string(i * 60) + ": all well\n";
  write_text(user / "logs" / "GZXE01.log", log);
  fs::create_directories(user / "screenshots");
  for (int i = 0; i < 3; ++i)
    launcher::write_png(art_testing::solid(320, 180, opaque(kShots[i])),
                        QString::fromStdString((user / "screenshots" / ("shot_0" + std::to_string(i) + ".png")).string()),
                        nullptr);
}

}  // namespace

bool make(const fs::path& root, std::string* error) {
  // A home is recognised by its sdk folder, so make refuses to write over one made earlier.
  if (fs::exists(root / "sdk")) {
    *error = root.string() + " already holds a home.";
    return false;
  }
  const image_fixture::Package package(root);
  // Index 0 holds the first game's textures and index 1 the second's, matching package.game(game)
  // and the disc names tl1.iso and tl2.iso.
  const std::vector<DiscFile> textures[] = {first_game_textures(), second_game_textures()};
  for (int game = 0; game < 2; ++game)
    testing_support::write_disc(root / "ISO" / ("tl" + std::to_string(game + 1) + ".iso"), package.game(game).id,
                                package.game(game).dol, textures[game]);
  package.install(0, image_fixture::kVersion);  // Tarnello is ready to play, Tarnello 2 not built
  write_text(root / "news.toml", kFeed);
  write_text(root / "CHANGELOG.md", kChangelog);
  write_text(root / "user" / "launcher.toml", "[news]\nurl = 'file://" + (root / "news.toml").string() + "'\n");
  write_user_folder(root / "user");

  // The controller scans the home and takes each game's pictures from its disc, as the
  // window's own controller would on its first start.
  launcher::Launcher controller(package.load(), "", QString::fromStdString((root / "user" / "launcher.toml").string()));
  // A false result from settled is reported as pictures not taken in time.
  if (!image_fixture::settled(controller)) {
    *error = "The pictures of " + root.string() + " were not taken in time.";
    return false;
  }
  // Every game row needs a logo, a tile and at least one hero picture; the first row missing one
  // puts its game id in the error.
  for (const launcher::GameRow& row : controller.games()->rows()) {
    if (row.logo.isEmpty() || row.tile.isEmpty() || row.heroes.isEmpty()) {
      *error = row.gameId.toStdString() + " is missing a picture.";
      return false;
    }
  }
  return true;
}

}  // namespace window_home
