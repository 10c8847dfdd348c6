// PNG files of pictures: 8-bit RGBA, written in one fast pass so that a game's whole set
// of pictures is saved in a fraction of a second.
#pragma once

#include <QString>

#include "launcher/art/picture.h"

namespace launcher {

// Creates `path`, which must not exist yet, as an 8-bit RGBA PNG file of the picture.
// False with a sentence in `error` (when not null), and no file left at `path`, when the
// picture is empty or too large, or the file cannot be created or written.
bool write_png(const Picture& picture, const QString& path, QString* error);

}  // namespace launcher
