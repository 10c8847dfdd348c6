#include "launcher/userdata/card_names.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace launcher {
namespace {

constexpr std::string_view kForbidden = "\\/:*?<>|\"";
constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows keeps these names for devices whatever extension follows them, and ignores
// blanks before the extension: "con.bin", "lpt9 .txt" and "aux  " all name a device.
bool reserved_device_name(const std::string& name) {
  std::string part = name.substr(0, name.find('.'));
  while (!part.empty() && part.back() == ' ') part.pop_back();
  for (char& c : part) c = ascii_upper(c);
  for (std::string_view device : kDevices) {
    if (part == device) return true;
  }
  if (part.size() == 4 && part[3] >= '0' && part[3] <= '9') {
    for (std::string_view prefix : kNumberedDevices) {
      if (std::string_view(part).substr(0, 3) == prefix) return true;
    }
  }
  return false;
}

bool blank_or_dot(char c) { return c == ' ' || c == '.'; }

// The rules both checks share: length, last byte, characters, device names.
bool name_ok(const std::string& name, std::size_t max_bytes) {
  if (name.empty() || name.size() > max_bytes) return false;
  if (blank_or_dot(name.back())) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (kForbidden.find(c) != std::string_view::npos) return false;
  }
  return !reserved_device_name(name);
}

}  // namespace

bool valid_card_name(const std::string& name) {
  return name_ok(name, 64) && !blank_or_dot(name.front());
}

bool card_file_name_ok(const std::string& name) { return name_ok(name, 240); }

}  // namespace launcher
