// Reading the game's executable out of the user's disc image.
#pragma once

#include <string>
#include <vector>

#include "ppc/types.h"

namespace ppc {

// Reads the main executable (DOL) of the disc image at `path`: its offset is the word at
// 0x420 of the disc header, its length the end of its furthest section. On failure
// returns false with a sentence in `error`.
bool read_disc_dol(const std::string& path, std::vector<u8>* dol, std::string* error);

}  // namespace ppc
