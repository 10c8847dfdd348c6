/*
 * Helpers for the digest tests: seeded pseudo-random byte buffers, a way to write them to files,
 * and a run of an outside coreutils digest tool over a list of files, which gives reference hex
 * digests in the same order. Also supplies the five example messages whose digests the tests
 * check.
 */
#include "digest_support.h"

#include <fstream>
#include <random>
#include <sstream>

#include "support/spawn.h"

namespace digest_test {

std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  // Each byte is the low 8 bits of a 32-bit Mersenne Twister draw, so the same size and seed
  // always give the same bytes.
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> coreutils_digests(const std::string& tool,
                                           const std::vector<std::filesystem::path>& files) {
  // The "--" keeps a file name that starts with a dash from being read as an option.
  std::vector<std::string> argv{tool, "--"};
  for (const auto& f : files) argv.push_back(f.string());
  const testing_support::Run run = testing_support::spawn(argv);
  // A failed run gives an empty list, which callers catch by comparing its size with the file
  // count.
  if (run.exit_code != 0) return {};
  std::vector<std::string> digests;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) digests.push_back(line.substr(0, line.find(' ')));
  return digests;
}

std::vector<Example> standard_examples() {
  return {
      {"empty", ""},
      {"abc", "abc"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu"},
      {"one million a", std::string(1000000, 'a')},
  };
}

}  // namespace digest_test
