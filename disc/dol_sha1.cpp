/*
 * Hashes the image's main executable and returns its hex digest, or an empty string when the
 * executable cannot be read.
 */
#include "disc/image.h"
#include "disc/sha1.h"

namespace disc {

std::string dol_sha1(const Image& image) {
  std::vector<std::uint8_t> dol;
  if (!image.read_dol(&dol)) return {};
  return to_hex(sha1(dol.data(), dol.size()));
}

}  // namespace disc
