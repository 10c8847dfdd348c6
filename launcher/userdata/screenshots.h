// The games' screenshots: user/screenshots/*.png.
#pragma once

#include <filesystem>
#include <vector>

namespace launcher {

// The screenshots, newest first; a file whose time cannot be read counts as the oldest.
std::vector<std::filesystem::path> list_screenshots(const std::filesystem::path& user);

}  // namespace launcher
