// PNG files as an outside reader (ImageMagick) sees them.
#pragma once

#include <filesystem>

#include "launcher/art/picture.h"

namespace art_testing {

// The picture in a PNG file as ImageMagick reads it, 8 bits a channel.
launcher::Picture read_png_outside(const std::filesystem::path& path);

// Same size and pixels, or a failure that names the first pixel that differs.
void expect_same_picture(const launcher::Picture& seen, const launcher::Picture& expected);

}  // namespace art_testing
