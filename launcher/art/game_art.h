// A game's pictures cut out of its disc image's textures: the logo, the square tile and
// the wide hero pictures, kept as PNG files in the game's art folder with a stamp that
// ties the folder to one disc image.
#pragma once

#include <QString>
#include <QStringList>

namespace launcher {

// What a game's art folder holds, when it is current for a disc image.
struct GameArt {
  bool valid = false;  // the stamp matches the image and the art format
  QString logo;        // path of logo.png, or empty
  QString tile;        // path of tile.png, or empty
  QStringList heroes;  // paths of the hero pictures, sorted by file name
};

// The text of art.toml for a disc image path.
QString art_stamp(const QString& image_path);

// Reads the folder's stamp and lists its pictures; anything unreadable or stale gives a
// result that is not valid, with no paths.
GameArt cached_art(const QString& art_folder, const QString& image_path);

// Empties the art folder and writes into it the pictures found on the disc image for
// the game, then the stamp. False with a sentence in `error` (when not null) when the
// id is not a game id, the image does not open, the folder cannot be made, the stamp
// cannot be written, or no picture was found (the stamp is still written then).
bool extract_art(const QString& image_path, const QString& game_id, const QString& art_folder, QString* error);

}  // namespace launcher
