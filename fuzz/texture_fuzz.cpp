// Texture files from a disc: the zlib layer, the container's checks and every format's
// decoding, then the tile joining, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/art/compression_layer.h"
#include "launcher/art/tpl_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (const std::uint32_t stated = launcher::compressed_size(file)) {
    std::vector<std::uint8_t> plain;
    if (!launcher::inflate_layer(file, stated, &plain)) return 0;
    file = std::move(plain);
  }
  std::vector<launcher::Picture> pictures;
  if (launcher::decode_tpl(file, &pictures, nullptr)) launcher::join_tiles(pictures);
  return 0;
}
