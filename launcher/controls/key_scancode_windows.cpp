#include <QKeyEvent>

#include "launcher/controls/key_scancode.h"
#include "launcher/controls/scan_codes.h"

namespace launcher {

// Windows key messages carry the set-1 scan code with the extended-key flag at 0x100.
std::uint32_t scancode_of_key_event(const QKeyEvent& event) { return key_from_scan_code(event.nativeScanCode()); }

}  // namespace launcher
