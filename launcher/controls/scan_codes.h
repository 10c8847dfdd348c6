// Physical keys as the systems number them, turned into SDL scancodes, so that keys
// can be captured from the window's own key events without SDL's video subsystem.
#pragma once

#include <cstdint>

namespace launcher {

// A Windows keyboard scan code (PC set 1) as key messages carry it: bits 0 to 6 the
// code, 0x100 the extended-key flag. 0 for none.
std::uint32_t key_from_scan_code(std::uint32_t scan_code);

// A Linux input event code (evdev, KEY_*), as X11 and Wayland report it under their
// own key codes (which are these plus 8). The scancode is the one SDL reports for the
// same key on those systems; 0 for none.
std::uint32_t key_from_evdev_code(std::uint32_t code);

}  // namespace launcher
