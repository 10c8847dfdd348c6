// SHA-1, to recognise the supported release of the game's executable.
#pragma once

#include <cstddef>
#include <string>

#include "ppc/types.h"

namespace ppc {

// The digest of data as 40 lower-case hexadecimal digits.
std::string sha1_hex(const u8* data, std::size_t size);

}  // namespace ppc
