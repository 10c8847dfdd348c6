// Texture decoding throughput per GX format (megapixels per second) beside libsquish's
// DXT1 decompression of the same blocks, and the art extraction of a game whose disc
// holds the full set of pictures: logo, mask, tile and 64 hero textures, block-
// compressed, whose tiles join into 640 × 480 pictures. Reading and decoding are
// measured apart from PNG writing (Qt's writer beside ours, with the bytes each writes),
// and the whole extraction as the launcher runs it.
// One thread throughout.
#include <benchmark/benchmark.h>
#include <squish.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "disc/image.h"
#include "image_writer.h"
#include "launcher/art/game_art.h"
#include "launcher/art/gx_texture.h"
#include "launcher/art/png_writer.h"
#include "launcher/art/tpl_file.h"
#include "texture_writer.h"

namespace {

using namespace art_testing;
using launcher::Picture;
using launcher::rgba;
namespace gx = launcher::gx;
namespace fs = std::filesystem;

// Each decode case works on a 1024 × 1024 texture, so every iteration covers 1,048,576 pixels.
constexpr std::uint32_t kSide = 1024;

// Keeps the low 8 bits of each Mersenne Twister draw, so the same size and seed give the same
// bytes. BM_Decode seeds with the format and BM_LibsquishDxt1 with gx::kCMPR, so both CMPR cases
// decode identical blocks.
Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// With kIsIterationInvariantRate the value is multiplied by the iteration count and divided by the
// elapsed time. Passing one iteration's pixels in millions therefore gives megapixels per second.
void report_pixels(benchmark::State& state, std::uint64_t pixels) {
  state.counters["Mpixels"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Decode(benchmark::State& state) {
  const auto format = static_cast<std::uint32_t>(state.range(0));
  const Bytes texels = random_bytes(launcher::encoded_size(format, kSide, kSide), format);
  std::vector<std::uint16_t> palette(launcher::palette_size(format));
  // A multiplicative hash of the index gives the entries varied 16-bit values rather than a plain
  // ramp.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
  std::vector<std::uint32_t> out(std::size_t{kSide} * kSide);
  for (auto _ : state) {
    // The palette is always read as RGB5A3, whatever texel format is being decoded.
    launcher::decode_texture(format, texels.data(), kSide, kSide, palette, gx::kPaletteRGB5A3, out.data());
    // Keeps the decoded output observable so the decode inside the loop is not dropped.
    benchmark::DoNotOptimize(out.data());
  }
  report_pixels(state, std::uint64_t{kSide} * kSide);
}

// The same random blocks as the CMPR case, in DXT1's byte order.
void BM_LibsquishDxt1(benchmark::State& state) {
  const Bytes blocks = random_bytes(launcher::encoded_size(gx::kCMPR, kSide, kSide), gx::kCMPR);
  std::vector<std::uint8_t> out(std::size_t{kSide} * kSide * 4);
  for (auto _ : state) {
    // The output holds four bytes per pixel, hence the size of out.
    squish::DecompressImage(out.data(), kSide, kSide, blocks.data(), squish::kDxt1);
    benchmark::DoNotOptimize(out.data());
  }
  report_pixels(state, std::uint64_t{kSide} * kSide);
}

// A picture with the smooth shading and fine noise of a rendered course.
Picture scenery(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  std::mt19937 random(seed);
  // Every pixel is overwritten below, so only the size of the starting picture matters.
  Picture p = solid(w, h, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t noise = random() % 24;
      // Red climbs every third column, green every second row and blue along the diagonal, each
      // with the same noise (0 to 23) and wrapped by & 0xFF. For example, seed 1, x = 300, y = 0
      // and noise 0 give red 100 + 17 = 117.
      p.pixels[y * w + x] = rgba((x / 3 + seed * 17 + noise) & 0xFF, (y / 2 + noise) & 0xFF,
                                 ((x + y) / 5 + 40 + noise) & 0xFF, 255);
    }
  }
  return p;
}

std::uint32_t to565(std::uint32_t p) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue. White packs to 31 << 11 | 63 << 5 | 31 =
  // 0xFFFF.
  return ((launcher::red_of(p) >> 3) << 11) | ((launcher::green_of(p) >> 2) << 5) | (launcher::blue_of(p) >> 3);
}

// A plain block compressor: the lightest and darkest texels of each 4 × 4 as the two
// colours, each texel given the nearest of the four.
TplImage cmpr_image(const Picture& picture) {
  TplImage image = texture(picture.width, picture.height, gx::kCMPR,
                           Bytes(launcher::encoded_size(gx::kCMPR, picture.width, picture.height)));
  std::uint8_t* out = image.texels.data();
  // Walks the picture in 8 × 8 tiles, so width and height must be multiples of 8 (the 320 × 240
  // tiles are).
  for (std::uint32_t by = 0; by < picture.height; by += 8) {
    for (std::uint32_t bx = 0; bx < picture.width; bx += 8) {
      for (std::uint32_t s = 0; s < 4; ++s, out += 8) {
        // Sub-block s of a tile is 8 bytes: s & 1 picks the left or right half and s >> 1 the top
        // or bottom. The order is top-left, top-right, bottom-left, bottom-right.
        const std::uint32_t x0 = bx + (s & 1) * 4, y0 = by + (s >> 1) * 4;
        auto at = [&](std::uint32_t t) { return picture.pixels[(y0 + t / 4) * picture.width + x0 + t % 4]; };
        // Lightest and darkest are compared as packed 565 numbers, so the red bits weigh most.
        std::uint32_t hi = 0, lo = 0xFFFF;
        for (std::uint32_t t = 0; t < 16; ++t) {
          hi = std::max(hi, to565(at(t)));
          lo = std::min(lo, to565(at(t)));
        }
        // A flat block would give equal colours, so they are pulled one apart to keep hi above lo,
        // the order that selects four colours. For example, 0x1234 twice becomes hi 0x1234 and lo
        // 0x1233, and 0 twice becomes hi 1 and lo 0.
        if (hi == lo) lo = hi > 0 ? hi - 1 : 0, hi = lo + 1;
        // Each colour is stored high byte first.
        out[0] = static_cast<std::uint8_t>(hi >> 8);
        out[1] = static_cast<std::uint8_t>(hi);
        out[2] = static_cast<std::uint8_t>(lo >> 8);
        out[3] = static_cast<std::uint8_t>(lo);
        std::uint32_t colours[16];
        // A scratch block with these two colours and index byte 0x1B decodes into colours. By the
        // packing used below, 0x1B gives texels 0 to 3 the indices 0, 1, 2 and 3, so colours[0..3]
        // receive the four palette colours.
        launcher::decode_cmpr_block(std::vector<std::uint8_t>{out[0], out[1], out[2], out[3], 0x1B, 0, 0, 0}.data(),
                                    colours, 4);
        for (std::uint32_t t = 0; t < 16; ++t) {
          // Finds the colour at the smallest squared RGB distance; on a tie the lower index wins.
          int best = 0, best_distance = 1 << 30;
          for (int c = 0; c < 4; ++c) {
            const int dr = int(launcher::red_of(at(t))) - int(launcher::red_of(colours[c]));
            const int dg = int(launcher::green_of(at(t))) - int(launcher::green_of(colours[c]));
            const int db = int(launcher::blue_of(at(t))) - int(launcher::blue_of(colours[c]));
            const int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) best = c, best_distance = d;
          }
          // Texel t sets two bits in row byte out[4 + t / 4], highest bits first. Texel 5, for
          // example, lands in out[5] at shift 4. OR-ing relies on the texel buffer starting
          // zeroed.
          out[4 + t / 4] = static_cast<std::uint8_t>(out[4 + t / 4] | (best << (6 - 2 * (t % 4))));
        }
      }
    }
  }
  return image;
}

// The disc of the second game with every picture it can hold, written once.
class FullDisc {
 public:
  FullDisc() {
    char pattern[] = "/tmp/varnok-art-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable array rather
    // than a literal.
    dir_ = ::mkdtemp(pattern);
    std::vector<disc::WriterFile> files;
    files.push_back({"tpl2_at_sp_c27_logoset.tpl", wrap(make_tpl({rgba8_image(scenery(512, 512, 1))}).bytes)});
    files.push_back({"tpl2_at_sp_c27_logoset_a.tpl", make_tpl({rgba8_image(scenery(512, 512, 2))}).bytes});
    files.push_back({"tpl2_sp_ed_100cc_07.tpl", make_tpl({rgba8_image(scenery(256, 320, 3))}).bytes});
    // Builds 8 × 8 = 64 hero files, course_1a to course_8h. The seed d * 8 + l runs without
    // repeats from 489 ('1', 'a') to 552 ('8', 'h'), because stepping l by 8 equals stepping d by
    // 1.
    for (char d = '1'; d <= '8'; ++d) {
      for (char l = 'a'; l <= 'h'; ++l) {
        const Picture whole = scenery(640, 480, static_cast<std::uint32_t>(d * 8 + l));
        std::vector<TplImage> tiles;
        // Cuts the whole picture into four 320 × 240 tiles, with t % 2 as the column and t / 2 as
        // the row, and block-compresses each one.
        for (std::uint32_t t = 0; t < 4; ++t) tiles.push_back(cmpr_image(launcher::crop(whole, 320 * (t % 2), 240 * (t / 2), 320, 240)));
        files.push_back({std::string("course_") + d + l + ".tpl", make_tpl(tiles).bytes});
      }
    }
    const disc::WrittenImage image = disc::build_image("GZXE02", "bench", Bytes(0x100, 0), files);
    std::ofstream(image_path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  }
  // Removing the temporary tree also removes the art and png folders that the benchmarks fill.
  ~FullDisc() { fs::remove_all(dir_); }
  std::string image_path() const { return (dir_ / "tl2.iso").string(); }
  fs::path art_folder() const { return dir_ / "art" / "GZXE02"; }

 private:
  fs::path dir_;
};

// The function-local static builds the disc on first use, once per process, and deletes it at
// exit.
const FullDisc& full_disc() {
  static const FullDisc disc;
  return disc;
}

// The pictures an extraction cuts: logo and tile textures read whole, heroes joined.
std::vector<Picture> read_pictures(const disc::Image& image) {
  std::vector<Picture> pictures;
  for (const char* file : {"tpl2_at_sp_c27_logoset.tpl", "tpl2_at_sp_c27_logoset_a.tpl", "tpl2_sp_ed_100cc_07.tpl"}) {
    std::vector<Picture> read;
    // Only the first image of each logo or tile file is kept. A file that fails to read is left
    // out, so the count falls below 67.
    if (launcher::read_tpl(image, file, &read)) pictures.push_back(std::move(read.front()));
  }
  for (char d = '1'; d <= '8'; ++d) {
    for (char l = 'a'; l <= 'h'; ++l) {
      Picture hero;
      if (launcher::read_joined_picture(image, std::string("course_") + d + l + ".tpl", &hero))
        pictures.push_back(std::move(hero));
    }
  }
  return pictures;
}

std::uint64_t pixels_of(const std::vector<Picture>& pictures) {
  std::uint64_t n = 0;
  for (const Picture& p : pictures) n += p.pixels.size();
  return n;
}

void BM_ReadAndDecodeAllPictures(benchmark::State& state) {
  disc::Image image;
  if (!image.open(full_disc().image_path(), nullptr)) return state.SkipWithError("cannot open the disc");
  std::uint64_t pixels = 0;
  for (auto _ : state) {
    const std::vector<Picture> pictures = read_pictures(image);
    pixels = pixels_of(pictures);
    // 3 whole textures plus 64 joined heroes make 67; a short read ends the case with an error.
    if (pictures.size() != 67) return state.SkipWithError("pictures missing");
  }
  // Uses the last iteration's pixel count. If each hero joins into 640 × 480, that is 2 × 512² +
  // 256 × 320 + 64 × 307,200 = 20,267,008.
  report_pixels(state, pixels);
}

// The 67 pictures as PNG files, each writer on its own: Qt's at its default quality and
// at quality 80 (zlib level 1), beside the writer the extraction uses. The files are new
// each time, as in an extraction; the bytes they take are reported beside the time.
enum class PngWriter { kQtDefault, kQtQuality80, kOurs };

bool write_with(PngWriter writer, const Picture& p, const QString& path) {
  if (writer == PngWriter::kOurs) return launcher::write_png(p, path, nullptr);
  // The QImage reads the picture's pixels in place, four bytes per pixel and width × 4 bytes per
  // line.
  const QImage q(reinterpret_cast<const uchar*>(p.pixels.data()), int(p.width), int(p.height), qsizetype(p.width) * 4,
                 QImage::Format_RGBA8888);
  // A quality of -1 leaves the choice to Qt's default.
  return q.save(path, "PNG", writer == PngWriter::kQtDefault ? -1 : 80);
}

void BM_WritePngs(benchmark::State& state, PngWriter writer) {
  disc::Image image;
  if (!image.open(full_disc().image_path(), nullptr)) return state.SkipWithError("cannot open the disc");
  const std::vector<Picture> pictures = read_pictures(image);
  const fs::path folder = full_disc().art_folder().parent_path() / "png";
  for (auto _ : state) {
    // Clearing and recreating the folder is left out of the timing, so each timed pass writes new
    // files.
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
    int i = 0;
    // Files are named 0.png to 66.png in the order the pictures were read.
    for (const Picture& p : pictures)
      if (!write_with(writer, p, QString::fromStdString((folder / (std::to_string(i++) + ".png")).string())))
        return state.SkipWithError("cannot save");
  }
  std::uintmax_t bytes = 0;
  // Sums the sizes of the files left by the last pass and reports them in decimal megabytes.
  for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  report_pixels(state, pixels_of(pictures));
}

void BM_ExtractArt(benchmark::State& state) {
  const QString image = QString::fromStdString(full_disc().image_path());
  const QString folder = QString::fromStdString(full_disc().art_folder().string());
  for (auto _ : state) {
    QString error;
    if (!launcher::extract_art(image, "GZXE02", folder, &error)) return state.SkipWithError(error.toStdString().c_str());
  }
  // Counts the entries the last extraction left in the art folder, less the three non-hero
  // pictures.
  state.counters["heroes"] = static_cast<double>(std::distance(fs::directory_iterator(full_disc().art_folder()),
                                                               fs::directory_iterator()) - 3);
}

}  // namespace

// Runs BM_Decode once per listed format, passing it as state.range(0).
BENCHMARK(BM_Decode)
    ->ArgName("format")
    ->Arg(gx::kI4)->Arg(gx::kI8)->Arg(gx::kIA4)->Arg(gx::kIA8)->Arg(gx::kRGB565)->Arg(gx::kRGB5A3)
    ->Arg(gx::kRGBA8)->Arg(gx::kC4)->Arg(gx::kC8)->Arg(gx::kC14X2)->Arg(gx::kCMPR)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibsquishDxt1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndDecodeAllPictures)->Unit(benchmark::kMillisecond);
// BENCHMARK_CAPTURE registers BM_WritePngs once per writer, with the name suffix and the extra
// argument.
BENCHMARK_CAPTURE(BM_WritePngs, qt_default, PngWriter::kQtDefault)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WritePngs, qt_quality_80, PngWriter::kQtQuality80)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WritePngs, ours, PngWriter::kOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractArt)->Unit(benchmark::kMillisecond);
// Supplies main, which runs every benchmark registered above on this one thread.
BENCHMARK_MAIN();
