/*
 * Maps aspect-ratio and camera-source ids to and from their names by a linear search of the tables
 * in settings.h, both pairs sharing these two templates.
 */
#include "launcher/settings/settings.h"

namespace launcher {
namespace {

template <typename Row, std::size_t N>
const char* name_of(const Row (&rows)[N], std::uint8_t id) {
  for (const Row& row : rows)
    if (row.id == id) return row.name;
  // An id no row has falls back to the first row, so aspect 9 gives "auto" and camera 7 gives
  // "off".
  return rows[0].name;
}

template <typename Row, std::size_t N>
bool id_of(const Row (&rows)[N], std::string_view text, std::uint8_t& id) {
  for (const Row& row : rows) {
    if (text == row.name) {
      id = row.id;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* aspect_name(std::uint8_t id) { return name_of(kAspectRatios, id); }
bool parse_aspect(std::string_view text, std::uint8_t& id) { return id_of(kAspectRatios, text, id); }

const char* camera_source_name(std::uint8_t id) { return name_of(kCameraSources, id); }
bool parse_camera_source(std::string_view text, std::uint8_t& id) { return id_of(kCameraSources, text, id); }

}  // namespace launcher
