// Integer types of the guest runtime and the attributes the ops are built with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Every op is forced inline: generated functions are large, and an op left out of
// line would cost a call per guest instruction.
#define PPC_INLINE inline __attribute__((always_inline))
#define PPC_COLD __attribute__((cold, noinline))
// A rare path that only computes from its arguments: the optimiser knows the call reads
// and writes no memory.
#define PPC_COLD_CONST __attribute__((cold, noinline, const))

namespace ppc {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

// Reports guest code that cannot go on (an invalid instruction, a call to an address
// where no function starts, a taken trap) on standard error and ends the program.
// A game program installs its own handler here (one that does not return) to report
// the crash its way.
inline void (*g_fatal_handler)(const char* text) = nullptr;

[[noreturn]] inline void fatal(const char* text) {
  if (g_fatal_handler) g_fatal_handler(text);
  std::fprintf(stderr, "[varnok] fatal: %s\n", text);
  std::fflush(stderr);
  std::abort();
}

// fatal() with one address formatted into the text ("%08X" in `format`).
[[noreturn]] PPC_COLD inline void fatal_at(const char* format, u32 address) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(address));
  fatal(text);
}

}  // namespace ppc
