// Text on its way to the terminal. File names, titles and versions come from outside (the
// user's folders, the package files), and an escape sequence, a bell or a carriage return
// in one must not reach the terminal as a command.
#pragma once

#include <string>

namespace cli {

// `text` with every byte that is no printable text written as \xNN, as the disc header's
// id is: control characters (C0, DEL and the C1 range) and bytes that are not UTF-8.
// Printable UTF-8 characters stay, and so do line feeds and tabs, which lay out the
// multi-line error texts.
std::string console_text(const std::string& text);

}  // namespace cli
