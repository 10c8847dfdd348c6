// Writes a few well-formed disc images as the fuzzer's starting corpus.
#include <string>

#include "support/disc_writer.h"

using namespace testing_support;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const auto dol = make_dol({pattern(64, 1), pattern(40, 2)});
  write_disc(dir + "/plain", "GZXE01", dol,
             {{"opening.bnr", pattern(32, 3)}, {"data/logo.bin", pattern(48, 4)},
              {"data/sub/deep.bin", pattern(8, 5)}, {"zz", {}}});
  write_disc(dir + "/empty", "GZXE02", make_dol({}), {});
  write_disc(dir + "/flat", "GZXJ01", make_dol({pattern(16, 6)}), {{"a", pattern(4, 7)}, {"b", pattern(4, 8)}});
  return 0;
}
