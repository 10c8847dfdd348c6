// Which names a card file may have.
#pragma once

#include <string>

namespace launcher {

// A name the user types or that comes from an outside file: 1 to 64 bytes of UTF-8,
// no blank or "." at either end, no control bytes, none of \ / : * ? < > | ", and no
// reserved device name.
bool valid_card_name(const std::string& name);

// A name found on disk or made by the launcher: 1 to 240 bytes, no blank or "." at the
// end, otherwise the same rules. Every operation on an existing card checks its name
// with this before it builds a path, so a name can never leave the cards folder.
bool card_file_name_ok(const std::string& name);

}  // namespace launcher
