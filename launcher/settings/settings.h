// The games' settings as the launcher holds them: the record, the ranges its numbers
// are kept in, and the two name tables of its enumerated values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

struct Settings {
  bool fullscreen = false;
  std::int32_t window_width = 1280;
  std::int32_t window_height = 720;
  std::uint8_t aspect = 0;  // an AspectRatio id
  std::int32_t internal_resolution = 0;
  bool vsync = true;
  bool even_pacing = false;
  std::int32_t volume = 100;  // percent
  bool free_play = false;
  bool pause_in_menu = true;
  bool pause_in_background = false;
  bool brake_goes_back = true;
  std::string card = "Card 1";
  bool first_run_hint = true;
  std::uint8_t camera = 0;  // a CameraSource id
  std::string webcam;
  bool rich_presence = true;
  std::int32_t cabinet = 0;
  bool lan = false;
  std::int32_t port = 28500;

  bool operator==(const Settings&) const = default;
};

// The range a number is kept in, by the file's reader and by the setters alike.
struct Range {
  std::int32_t min;
  std::int32_t max;
  std::int32_t clamp(std::int64_t value) const {
    return value < min ? min : value > max ? max : static_cast<std::int32_t>(value);
  }
};

inline constexpr Range kWindowWidthRange{320, 16384};
inline constexpr Range kWindowHeightRange{240, 16384};
inline constexpr Range kInternalResolutionRange{0, 8};
inline constexpr Range kVolumeRange{0, 100};
inline constexpr Range kCabinetRange{0, 4};
// The link uses 40 ports from this one on.
inline constexpr Range kPortRange{1024, 65495};

struct AspectRatio {
  std::uint8_t id;
  const char* name;
  double ratio;  // width to height; 0 for the window's own shape
};

inline constexpr AspectRatio kAspectRatios[] = {
    {0, "auto", 0.0},
    {1, "4:3", 4.0 / 3.0},
    {2, "16:9", 16.0 / 9.0},
    {3, "16:10", 1.6},
    {4, "21:9", 64.0 / 27.0},  // what the games call 21:9 is 64:27
};
inline constexpr Range kAspectRange{0, 4};

struct CameraSource {
  static constexpr std::uint8_t Off = 0;
  static constexpr std::uint8_t Webcam = 1;  // a real camera, chosen by `webcam`
  static constexpr std::uint8_t Test = 2;    // colour bars
  std::uint8_t id;
  const char* name;
};

inline constexpr CameraSource kCameraSources[] = {
    {CameraSource::Off, "off"},
    {CameraSource::Webcam, "webcam"},
    {CameraSource::Test, "test"},
};
inline constexpr Range kCameraRange{0, 2};

// The name of an aspect-ratio id; "auto" for an id the table lacks.
const char* aspect_name(std::uint8_t id);
// Exact, case-sensitive match of one of the names; the id is left alone otherwise.
bool parse_aspect(std::string_view text, std::uint8_t& id);

// The same pair for the camera source; "off" for an id the table lacks.
const char* camera_source_name(std::uint8_t id);
bool parse_camera_source(std::string_view text, std::uint8_t& id);

}  // namespace launcher
