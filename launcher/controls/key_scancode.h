// The physical key behind a window key event, as an SDL scancode. One file per system
// says how that system numbers its keys.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace launcher {

// 0 when the event names no physical key (a key event made up by a program).
std::uint32_t scancode_of_key_event(const QKeyEvent& event);

}  // namespace launcher
