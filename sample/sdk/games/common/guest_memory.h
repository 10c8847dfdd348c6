// The guest's memory: one reserved 4 GiB host window, so that base + any 32-bit guest
// address stays inside it. RAM is committed at 0x80000000 and mapped again at the
// uncached mirror 0xC0000000 (the same pages); the locked cache sits at 0xE0000000.
// Every other guest address faults inside the window instead of reaching host memory.
#pragma once

#include <cstddef>
#include <string>

#include "ppc/types.h"

namespace ppc {

// 4 GiB plus room for an 8-byte access at the last guest address.
inline constexpr std::size_t kGuestWindowSize = (std::size_t{1} << 32) + 0x10000;

struct GuestMemory {
  u8* base = nullptr;  // host address of guest address 0
  int ram_fd = -1;
};

// Reserves the window and commits RAM and the locked cache, zero-filled. On failure
// returns false with a sentence in `error` and leaves nothing mapped.
bool map_guest_memory(GuestMemory& memory, std::string* error);

// Releases everything map_guest_memory created; safe on an unmapped GuestMemory.
void unmap_guest_memory(GuestMemory& memory);

}  // namespace ppc
