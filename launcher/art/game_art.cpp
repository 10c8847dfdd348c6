#include "launcher/art/game_art.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <string>

#include "disc/image.h"
#include "installer/package.h"
#include "launcher/art/picture.h"
#include "launcher/art/png_writer.h"
#include "launcher/art/tpl_file.h"

namespace launcher {
namespace {

// Raised whenever the pictures or their names change, so that older folders are made again.
constexpr int kArtVersion = 6;

struct Box {
  std::uint32_t x, y, w, h;
};

// Where each game keeps its logo and tile, and how they are cut out.
struct GameRecipe {
  const char* game_id;
  const char* logo_file;
  bool logo_joined;         // the logo is stored as a row of tiles
  const char* logo_mask;    // a texture whose luminance is the logo's alpha, or null
  Box logo_box;
  bool logo_has_backdrop;   // drawn on a light backdrop that has to go
  const char* tile_file;
  Box tile_box;
};

constexpr GameRecipe kRecipes[] = {
    {"GZXE02", "tpl2_at_sp_c27_logoset.tpl", false, "tpl2_at_sp_c27_logoset_a.tpl", {55, 206, 457, 116}, false,
     "tpl2_sp_ed_100cc_07.tpl", {14, 80, 228, 228}},
    {"GZXE01", "E_sp_title.tpl", true, nullptr, {60, 36, 520, 162}, true, "sprite_sel_3_5.tpl", {64, 0, 128, 128}},
};

const GameRecipe* recipe_for(const QString& game_id) {
  for (const GameRecipe& r : kRecipes)
    if (game_id == QLatin1String(r.game_id)) return &r;
  return nullptr;
}

bool first_picture(const disc::Image& image, const char* file, Picture* picture) {
  std::vector<Picture> pictures;
  if (!read_tpl(image, file, &pictures)) return false;
  *picture = std::move(pictures.front());
  return true;
}

Picture cut_logo(const disc::Image& image, const GameRecipe& r) {
  Picture logo;
  const bool found = r.logo_joined ? read_joined_picture(image, r.logo_file, &logo) : first_picture(image, r.logo_file, &logo);
  if (!found) return {};
  Picture mask;
  if (r.logo_mask && first_picture(image, r.logo_mask, &mask)) alpha_from_mask(logo, mask);
  logo = crop(logo, r.logo_box.x, r.logo_box.y, r.logo_box.w, r.logo_box.h);
  if (r.logo_has_backdrop) remove_backdrop(logo);
  return trim(logo);
}

Picture cut_tile(const disc::Image& image, const GameRecipe& r) {
  Picture tile;
  if (!first_picture(image, r.tile_file, &tile)) return {};
  return crop(tile, r.tile_box.x, r.tile_box.y, r.tile_box.w, r.tile_box.h);
}

void fail(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

QString art_stamp(const QString& image_path) {
  QString escaped = image_path;
  escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
  escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
  return QStringLiteral("version = %1\nimage = \"%2\"\n").arg(kArtVersion).arg(escaped);
}

GameArt cached_art(const QString& art_folder, const QString& image_path) {
  const QString stamp = art_stamp(image_path);
  QFile file(art_folder + QLatin1String("/art.toml"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A byte more than the stamp is enough to tell a longer file apart.
  const QByteArray text = file.read(stamp.toUtf8().size() + 1);
  if (QString::fromUtf8(text) != stamp) return {};

  GameArt art;
  art.valid = true;
  auto present = [&](const char* name) {
    const QString path = art_folder + QLatin1Char('/') + QLatin1String(name);
    return QFileInfo::exists(path) ? path : QString();
  };
  art.logo = present("logo.png");
  art.tile = present("tile.png");
  QStringList names = QDir(art_folder).entryList({QStringLiteral("hero_*.png")}, QDir::Files | QDir::CaseSensitive,
                                                 QDir::NoSort);
  std::sort(names.begin(), names.end());
  for (const QString& name : names) art.heroes.append(art_folder + QLatin1Char('/') + name);
  return art;
}

bool extract_art(const QString& image_path, const QString& game_id, const QString& art_folder, QString* error) {
  // The caller names the art folder after the id and this call empties it: an id that
  // is not a game id ("..", a path) must not get that far.
  if (!installer::valid_game_id(game_id.toStdString())) {
    fail(error, QStringLiteral("\"%1\" is not a game id (6 ASCII letters or digits)").arg(game_id));
    return false;
  }

  disc::Image image;
  std::string open_error;
  if (!image.open(image_path.toStdString(), &open_error)) {
    fail(error, QString::fromStdString(open_error));
    return false;
  }

  // An empty path would name the working folder.
  if (!art_folder.isEmpty()) QDir(art_folder).removeRecursively();
  if (art_folder.isEmpty() || !QDir().mkpath(art_folder)) {
    fail(error, QStringLiteral("cannot create ") + art_folder);
    return false;
  }

  Picture logo, tile;
  if (const GameRecipe* recipe = recipe_for(game_id)) {
    logo = cut_logo(image, *recipe);
    tile = cut_tile(image, *recipe);
  }
  // An empty logo or tile gives no file; one that cannot be saved still counts as found.
  write_png(logo, art_folder + QLatin1String("/logo.png"), nullptr);
  write_png(tile, art_folder + QLatin1String("/tile.png"), nullptr);

  int heroes = 0;
  for (char digit = '1'; digit <= '8'; ++digit) {
    for (char letter = 'a'; letter <= 'h'; ++letter) {
      const std::string course{digit, letter};
      Picture hero;
      if (!read_joined_picture(image, "course_" + course + ".tpl", &hero)) continue;
      if (write_png(hero, art_folder + QStringLiteral("/hero_%1.png").arg(QLatin1String(course.c_str())), nullptr))
        ++heroes;
    }
  }

  // The stamp goes last: a reader that finds it knows every picture is on disk.
  QSaveFile stamp(art_folder + QLatin1String("/art.toml"));
  const QByteArray text = art_stamp(image_path).toUtf8();
  if (!stamp.open(QIODevice::WriteOnly) || stamp.write(text) != text.size() || !stamp.commit()) {
    fail(error, QStringLiteral("cannot write ") + stamp.fileName());
    return false;
  }

  if (logo.width == 0 && tile.width == 0 && heroes == 0) {
    fail(error, QStringLiteral("no pictures found on the disc"));
    return false;
  }
  return true;
}

}  // namespace launcher
