// images.toml in a user folder: the disc image each game was last built from.
#pragma once

#include <filesystem>
#include <string>

namespace app {

// The image remembered for the game, or "" when there is none.
std::string remembered_image(const std::filesystem::path& user_dir, const std::string& game_id);

// True when the image path can be remembered: it must be UTF-8 text that images.toml
// gives back unchanged. False with the reason for the user in *why.
bool can_remember_image(const std::string& image, std::string* why);

// Records the image for the game, keeping every other entry. False with
// "cannot write " + the file's path when the file cannot be written, or with the
// image path and the reason when it cannot be remembered.
bool remember_image(const std::filesystem::path& user_dir, const std::string& game_id,
                    const std::string& image, std::string* error);

}  // namespace app
