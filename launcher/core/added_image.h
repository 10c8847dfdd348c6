// A disc image the user gives the launcher: which game of the home it holds, whether it
// is the supported release, and remembering it as that game's image.
#pragma once

#include <string>

#include "launcher/core/home.h"

namespace launcher {

// True when the image at `path` is the supported release of one of the home's games and
// was remembered for it in the home's user folder. `game_id` is set whenever a game
// matched, also on failure; `error` gets the sentence for the user.
bool identify_added_image(const Home& home, const std::string& path, std::string* game_id, std::string* error);

}  // namespace launcher
