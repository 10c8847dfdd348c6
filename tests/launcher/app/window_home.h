// A package home of two games for the launcher's window: disc images made here whose
// textures give each game a logo, a tile and hero pictures, one game built, and a user
// folder with cards, backups, screenshots, a log, game data, a news feed and release
// notes. The pictures are taken from the discs by the launcher's own controller, so the
// window shows them from its first frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace window_home {

// The colours of the pictures on the discs (0xRRGGBB), for colour probes.
inline constexpr std::uint32_t kLogo1 = 0xD83A3A;   // Tarnello's logo, 400 × 100
inline constexpr std::uint32_t kLogo2 = 0xF08228;   // Tarnello 2's logo, 300 × 80
inline constexpr std::uint32_t kTile1 = 0x3CAA5A;
inline constexpr std::uint32_t kTile2 = 0x3C6EDC;
inline constexpr std::uint32_t kHero1a = 0x1E8C96;  // Tarnello's two hero pictures
inline constexpr std::uint32_t kHero1b = 0x7846A0;
inline constexpr std::uint32_t kHero2 = 0x96AA28;   // Tarnello 2's
inline constexpr std::uint32_t kShots[] = {0xB4503C, 0x50B4A0, 0xA0A0C8};  // the user's screenshots

// Writes the home into `root` (which must not hold one yet) and waits for its pictures.
// Needs a Qt application object. False, with the reason, when something failed.
bool make(const std::filesystem::path& root, std::string* error);

}  // namespace window_home
