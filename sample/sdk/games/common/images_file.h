// The disc image a build remembered for each game: images.toml in the package's user
// folder, one line per game, `GAMEID = 'path'` or `GAMEID = "path with \"escapes\""`.
#pragma once

#include <string>

namespace ppc {

// The image path remembered under `game_id` in the images.toml text, or "" when the text
// has no such entry. Reads the line forms the builder writes: a bare or quoted key and a
// literal or basic string value; other lines are skipped.
std::string remembered_image_in(const std::string& text, const std::string& game_id);

// The same, read from the file at `path`; "" when it cannot be read.
std::string remembered_image(const std::string& path, const std::string& game_id);

}  // namespace ppc
