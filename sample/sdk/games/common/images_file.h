// The disc image a build remembered for each game: images.toml in the package's user
// folder, a TOML table of game ids and image paths that the builder writes with its TOML
// library (under a comment line, keys bare, values in whichever string form the path needs).
#pragma once

#include <string>

namespace ppc {

// The image path remembered under `game_id` in the images.toml text: true with the path,
// or with "" when the text has no string under that key, as the builder reads it. False,
// with "line N: why" in *reason, when the text is not TOML this reader can follow up to
// the first table header (where the keys of the top level end).
bool remembered_image_in(const std::string& text, const std::string& game_id, std::string* image,
                         std::string* reason);

// The same, read from the file at `path`: a missing file remembers nothing. False with a
// sentence in *error when the file is there but is no regular file, cannot be read, or
// cannot be followed.
bool remembered_image(const std::string& path, const std::string& game_id, std::string* image, std::string* error);

}  // namespace ppc
