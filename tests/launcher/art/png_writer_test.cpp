// PNG files of pictures as two outside readers see them (Qt's PNG reader and
// ImageMagick), and writes that fail.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "launcher/art/png_writer.h"
#include "outside_png.h"
#include "support/spawn.h"
#include "support/temp_dir.h"
#include "texture_writer.h"

namespace {

using art_testing::solid;
using launcher::Picture;
using launcher::rgba;
namespace fs = std::filesystem;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Every byte unlike its neighbours, so that each row differs from the one above by
// amounts that wrap around, with alpha from clear to opaque and colour kept under clear.
Picture noise(std::uint32_t w, std::uint32_t h) {
  Picture p = solid(w, h, 0);
  std::uint32_t state = 2463534242u;
  for (auto& pixel : p.pixels) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    pixel = state;
  }
  return p;
}

// Long runs and repeated rows, as decoded textures have them, inside a clear border.
Picture shapes(std::uint32_t w, std::uint32_t h) {
  Picture p = solid(w, h, rgba(200, 100, 50, 0));
  for (std::uint32_t y = 1; y + 1 < h; ++y)
    for (std::uint32_t x = 1; x + 1 < w; ++x) p.pixels[y * w + x] = rgba(x / 8 * 16, y / 4 * 8, 90, x < w / 2 ? 128 : 255);
  return p;
}

Picture read_with_qt(const fs::path& path) {
  const QImage image = QImage(q(path)).convertToFormat(QImage::Format_RGBA8888);
  Picture p = solid(static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), 0);
  for (std::uint32_t y = 0; y < p.height; ++y) std::memcpy(&p.pixels[y * p.width], image.constScanLine(int(y)), p.width * 4);
  return p;
}

TEST(PngWriter, PicturesReadBackTheSameInQtAndImageMagick) {
  struct Case {
    const char* what;
    Picture picture;
  };
  const Case cases[] = {
      {"one pixel", noise(1, 1)},
      {"odd sizes", noise(3, 5)},
      {"one row", noise(17, 1)},
      {"one column", noise(1, 33)},
      {"runs and repeated rows", shapes(641, 97)},
      {"a hero's size", noise(640, 480)},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / (std::string(c.what) + ".png");
    QString error;
    ASSERT_TRUE(launcher::write_png(c.picture, q(path), &error)) << error.toStdString();
    const auto header = testing_support::spawn(
        {"/usr/bin/identify", "-format", "%[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]", path.string()});
    EXPECT_EQ(header.out, "8 6") << "8 bits a channel, RGB with alpha";
    art_testing::expect_same_picture(read_with_qt(path), c.picture);
    art_testing::expect_same_picture(art_testing::read_png_outside(path), c.picture);
  }
}

// A file size limit makes the system refuse the write part of the way through.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
  }
  rlimit saved{};
  void (*previous_handler)(int);
};

TEST(PngWriter, FailedWritesAreReportedAndLeaveNoFile) {
  testing_support::TempDir dir;
  testing_support::write_text(dir / "a file", "file");
  testing_support::write_text(dir / "taken.png", "someone's");
  struct Case {
    const char* what;
    Picture picture;
    fs::path path;
    const char* reason;  // the end of the error, after the path
  };
  const Case cases[] = {
      {"no pixels", solid(0, 4, 0), dir / "empty.png", "the picture is empty"},
      {"no rows", solid(4, 0, 0), dir / "empty.png", "the picture is empty"},
      {"a file where the folder must be", noise(4, 4), dir / "a file" / "x.png", "Not a directory"},
      {"a file already there", noise(4, 4), dir / "taken.png", "File exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_FALSE(launcher::write_png(c.picture, q(c.path), &error));
    EXPECT_EQ(error.toStdString(), "cannot write " + c.path.string() + ": " + c.reason);
  }
  EXPECT_FALSE(fs::exists(dir / "empty.png"));
  EXPECT_EQ(testing_support::read_text(dir / "taken.png"), "someone's");

  QString error;
  bool written = true;
  {
    const FileSizeLimit limit(4096);
    written = launcher::write_png(noise(200, 200), q(dir / "cut.png"), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error.toStdString(), "cannot write " + (dir / "cut.png").string() + ": File too large");
  EXPECT_FALSE(fs::exists(dir / "cut.png"));
}

}  // namespace
