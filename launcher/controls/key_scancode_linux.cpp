#include <QKeyEvent>

#include "launcher/controls/key_scancode.h"
#include "launcher/controls/scan_codes.h"

namespace launcher {

// X11 and Wayland both number keys by XKB key codes: the kernel's input event codes
// plus 8.
std::uint32_t scancode_of_key_event(const QKeyEvent& event) {
  constexpr std::uint32_t kXkbOffset = 8;
  const std::uint32_t native = event.nativeScanCode();
  return native > kXkbOffset ? key_from_evdev_code(native - kXkbOffset) : 0;
}

}  // namespace launcher
