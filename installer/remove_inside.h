// Recursive removal that never reaches outside the folder it is meant for.
#pragma once

#include <filesystem>

namespace installer {

// Removes `target` and everything under it, but only when it lies strictly inside
// `folder` (checked on the lexically normal absolute paths, and never through a link
// that leads elsewhere). Returns false when it refused or the removal failed.
bool remove_inside(const std::filesystem::path& folder, const std::filesystem::path& target);

}  // namespace installer
