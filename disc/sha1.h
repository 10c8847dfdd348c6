// SHA-1 (FIPS 180-4): identifies a game's executable.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace disc {

// SHA-1 of `size` bytes at `data`, in one pass without copying the input.
std::array<std::uint8_t, 20> sha1(const void* data, std::uint64_t size);

// 40 lower-case hexadecimal digits.
std::string to_hex(const std::array<std::uint8_t, 20>& digest);

}  // namespace disc
