// Inputs and outside reference digests for the digest tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace digest_test {

// Reproducible pseudo-random bytes.
std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint32_t seed);

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The digest that a coreutils tool ("sha1sum", "sha256sum") prints for each file, in
// order; empty when the tool could not be run.
std::vector<std::string> coreutils_digests(const std::string& tool,
                                           const std::vector<std::filesystem::path>& files);

// The five example messages of the Secure Hash Standard.
struct Example {
  const char* name;
  std::string message;
};
std::vector<Example> standard_examples();

}  // namespace digest_test
