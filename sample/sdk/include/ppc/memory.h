// Guest memory accessors. Generated code names one per memory instruction:
// Mem::Ram for addresses known to be RAM, Mem::Mmio and Mem::GatherPipe for hardware
// registers, Mem::Checked where the address is decided at run time.
#pragma once

#include <cstring>

#include "ppc/types.h"

namespace ppc {

// Guest address ranges backed by RAM: the cached window, its uncached mirror and the
// locked cache. Everything else in the 4 GiB window stays inaccessible.
inline constexpr u32 kRamBase = 0x80000000u;
inline constexpr u32 kRamMirrorBase = 0xC0000000u;
inline constexpr u32 kRamSize = 0x04000000u;
inline constexpr u32 kLockedCacheBase = 0xE0000000u;
inline constexpr u32 kLockedCacheSize = 0x4000u;

// Hardware register access, supplied by the game's platform layer. `size` is 1, 2, 4
// or 8 bytes; the gather pipe (0xCC008000) arrives here as writes too.
struct IoHooks {
  u64 (*read)(u8* base, u32 address, int size);
  void (*write)(u8* base, u32 address, u64 value, int size);
};

namespace detail {
PPC_COLD inline u64 io_read_unhandled(u8*, u32 address, int) {
  fatal_at("read of the hardware register at 0x%08X with no handler", address);
}
PPC_COLD inline void io_write_unhandled(u8*, u32 address, u64, int) {
  fatal_at("write to the hardware register at 0x%08X with no handler", address);
}
}  // namespace detail

inline IoHooks g_io = {detail::io_read_unhandled, detail::io_write_unhandled};

namespace detail {

template <class T>
PPC_INLINE T swap(T v) {
  if constexpr (sizeof(T) == 1) return v;
  else if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(v));
  else if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(v));
  else return static_cast<T>(__builtin_bswap64(v));
}

template <class T>
PPC_INLINE T load_be(const u8* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return swap(v);
}

template <class T>
PPC_INLINE void store_be(u8* p, T v) {
  v = swap(v);
  std::memcpy(p, &v, sizeof v);
}

// True when [address, address + size) lies inside one RAM-backed range.
PPC_INLINE bool in_ram(u32 address, u32 size) {
  return address - kRamBase <= kRamSize - size || address - kRamMirrorBase <= kRamSize - size ||
         address - kLockedCacheBase <= kLockedCacheSize - size;
}

PPC_INLINE bool in_io(u32 address) {
  const u32 top = address >> 24;
  return top == 0xCCu || top == 0xC8u;
}

}  // namespace detail

namespace Mem {

// Plain RAM: a big-endian access at base + address. An address outside the committed
// ranges faults inside the reserved window, never in host memory.
struct Ram {
  template <class T>
  static PPC_INLINE T read(u8* base, u32 address) {
    return detail::load_be<T>(base + address);
  }
  template <class T>
  static PPC_INLINE void write(u8* base, u32 address, T value) {
    detail::store_be<T>(base + address, value);
  }
};

// A hardware register.
struct Mmio {
  template <class T>
  static PPC_INLINE T read(u8* base, u32 address) {
    return static_cast<T>(g_io.read(base, address, sizeof(T)));
  }
  template <class T>
  static PPC_INLINE void write(u8* base, u32 address, T value) {
    g_io.write(base, address, value, sizeof(T));
  }
};

// The graphics write-gather pipe: only written.
struct GatherPipe {
  template <class T>
  static PPC_INLINE T read(u8* base, u32 address) {
    return static_cast<T>(g_io.read(base, address, sizeof(T)));
  }
  template <class T>
  static PPC_INLINE void write(u8* base, u32 address, T value) {
    g_io.write(base, address, value, sizeof(T));
  }
};

// Decided per access: RAM directly, hardware registers through the hooks, anything
// else ends the program with the address.
struct Checked {
  template <class T>
  static PPC_INLINE T read(u8* base, u32 address) {
    if (detail::in_ram(address, sizeof(T))) [[likely]]
      return detail::load_be<T>(base + address);
    if (detail::in_io(address)) return static_cast<T>(g_io.read(base, address, sizeof(T)));
    fatal_at("read of unmapped guest memory at 0x%08X", address);
  }
  template <class T>
  static PPC_INLINE void write(u8* base, u32 address, T value) {
    if (detail::in_ram(address, sizeof(T))) [[likely]] {
      detail::store_be<T>(base + address, value);
      return;
    }
    if (detail::in_io(address)) {
      g_io.write(base, address, value, sizeof(T));
      return;
    }
    fatal_at("write to unmapped guest memory at 0x%08X", address);
  }
};

}  // namespace Mem

}  // namespace ppc
