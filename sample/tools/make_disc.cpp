// varnok-make-disc: wraps a DOL executable (and optional files) into a disc image.
//
//   varnok-make-disc GAME_ID TITLE MAIN_DOL OUTPUT [DISC_PATH=FILE ...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_writer.h"

namespace {

// Reads the whole file; false when it cannot be opened or a read fails, while an empty file gives
// an empty vector and true.
bool read_file(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  // Too few arguments exit with 2; every later failure exits with 1.
  if (argc < 5) {
    std::fprintf(stderr, "usage: varnok-make-disc GAME_ID TITLE MAIN_DOL OUTPUT [DISC_PATH=FILE ...]\n");
    return 2;
  }
  const std::string id = argv[1];
  if (!disc::valid_game_id(id)) {
    std::fprintf(stderr, "The game id \"%s\" is not six ASCII letters or digits.\n", id.c_str());
    return 1;
  }
  std::vector<std::uint8_t> dol;
  // An executable shorter than 0x100 bytes is refused as unreadable.
  if (!read_file(argv[3], &dol) || dol.size() < 0x100) {
    std::fprintf(stderr, "Cannot read the executable %s.\n", argv[3]);
    return 1;
  }
  std::vector<disc::WriterFile> files;
  for (int i = 5; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    disc::WriterFile file;
    // Splits at the first '=', so FILE may itself contain '='; a missing '=' or an empty DISC_PATH
    // is refused.
    if (eq == 0 || eq == std::string::npos || !read_file(arg.substr(eq + 1), &file.bytes)) {
      std::fprintf(stderr, "Cannot add \"%s\": give DISC_PATH=FILE with a readable file.\n", arg.c_str());
      return 1;
    }
    file.path = arg.substr(0, eq);
    files.push_back(std::move(file));
  }
  const disc::WrittenImage image = disc::build_image(id, argv[2], dol, files);
  const std::string out = argv[4];
  // The image goes to OUTPUT.part and is renamed over OUTPUT only after a successful flush, so a
  // failed write leaves no half-written OUTPUT.
  const std::string temp = out + ".part";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    if (!file.flush()) {
      std::fprintf(stderr, "Cannot write %s.\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "Cannot write %s.\n", out.c_str());
    return 1;
  }
  return 0;
}
