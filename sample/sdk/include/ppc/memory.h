// Guest memory accessors. Generated code names one per memory instruction:
// Mem::Ram for addresses known to be RAM, Mem::Mmio and Mem::GatherPipe for hardware
// registers, Mem::Checked where the address is decided at run time.
#pragma once

#include "ppc/context.h"

namespace ppc {

// Guest address ranges backed by RAM: the cached window, its uncached mirror and the
// locked cache. Everything else in the 4 GiB window stays inaccessible.
inline constexpr u32 kRamBase = 0x80000000u;
inline constexpr u32 kRamMirrorBase = 0xC0000000u;
inline constexpr u32 kRamSize = 0x04000000u;
inline constexpr u32 kLockedCacheBase = 0xE0000000u;
inline constexpr u32 kLockedCacheSize = 0x4000u;

// Hardware register access, supplied by the game's platform layer. `size` is 1, 2, 4
// or 8 bytes; the gather pipe (0xCC008000) arrives here as writes too. `base` is the
// guest memory of map_guest_memory. A hook must not throw.
//
// What a hook may rely on: Mmio and GatherPipe accesses (addresses known when the code
// was recompiled) are ordered with every other guest access. A Checked access that
// turns out to be a hardware register is ordered with the other hardware accesses, with
// calls, with the guest's registers and with guest RAM accesses (see detail::checked_io_read).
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

// Starts with handlers that end the program with the register's address.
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
  __builtin_memcpy(&v, p, sizeof v);
  return swap(v);
}

template <class T>
PPC_INLINE void store_be(u8* p, T v) {
  v = swap(v);
  __builtin_memcpy(p, &v, sizeof v);
}

// The common case of a checked access, in one test: [address, address + size) inside
// the main RAM window or its mirror (the two differ in bit 30 only). The locked cache, rarely reached through a pointer,
// takes the rare path with the hardware registers.
PPC_INLINE bool in_main_ram(u32 address, u32 size) {
  static_assert(kRamMirrorBase - kRamBase == 0x40000000u);
  return (address & ~0x40000000u) - kRamBase <= kRamSize - size;
}

template <class T>
PPC_INLINE T load_sized(const u8* p, int size) {
  return size == 1 ? T(p[0]) : size == 2 ? T(load_be<u16>(p)) : size == 4 ? T(load_be<u32>(p)) : T(load_be<u64>(p));
}
PPC_INLINE void store_sized(u8* p, u64 value, int size) {
  if (size == 1) p[0] = static_cast<u8>(value);
  else if (size == 2) store_be<u16>(p, static_cast<u16>(value));
  else if (size == 4) store_be<u32>(p, static_cast<u32>(value));
  else store_be<u64>(p, value);
}

// The guest memory the hooks receive; set by map_guest_memory.
inline u8* g_io_base = nullptr;

// The hardware register windows: the processor interface and its neighbours at
// 0xCC000000, the embedded frame buffer at 0xC8000000.
PPC_INLINE bool in_io(u32 address) {
  const u32 top = address >> 24;
  return top == 0xCCu || top == 0xC8u;
}

// The rare paths of the accessors, called and not inlined: for a checked access, the
// locked cache (in guest memory at `base`); a hardware register through g_io; or, for a
// checked access anywhere else, the end of the program with the address. Emitted
// wherever this header is (`used`), since the thunks below name them from assembly.
// C names, for the thunks' assembly.
extern "C" {
PPC_COLD __attribute__((used)) inline u64 varnok_io_read(u32 address, int size, bool checked, u8* base) {
  if (checked && address - kLockedCacheBase <= kLockedCacheSize - static_cast<u32>(size))
    return load_sized<u64>(base + address, size);
  if (checked && !in_io(address)) fatal_at("read of unmapped guest memory at 0x%08X", address);
  return g_io.read(g_io_base, address, size);
}
PPC_COLD __attribute__((used)) inline void varnok_io_write(u32 address, u64 value, int size, bool checked, u8* base) {
  if (checked && address - kLockedCacheBase <= kLockedCacheSize - static_cast<u32>(size)) {
    store_sized(base + address, value, size);
    return;
  }
  if (checked && !in_io(address)) fatal_at("write to unmapped guest memory at 0x%08X", address);
  g_io.write(g_io_base, address, value, size);
}
}
PPC_INLINE u64 io_read(u32 address, int size, bool checked) { return varnok_io_read(address, size, checked, g_io_base); }
PPC_INLINE void io_write(u32 address, u64 value, int size, bool checked) {
  varnok_io_write(address, value, size, checked, g_io_base);
}

#if defined(__x86_64__)
// The register path of a Checked access. A call here, even a cold one, would stop the
// compiler from keeping guest registers (fields of the Context in memory, which any call
// may reach) in host registers across a loop that holds a checked access: every
// iteration would store and reload them. So the call is made from assembly that states
// no memory effect at all, only the registers a call clobbers; the thunk aligns the
// stack for the callee, and the red zone below the stack pointer is stepped over. What
// keeps such accesses in order, and from being merged, dropped or hoisted out of a
// polling loop, is Context::io_order: each one takes and returns it. Guest memory is
// named as read and written by the statement, so RAM accesses stay in order around it
// (a buffer filled in RAM before a register write that starts a transfer); the Context
// is not, so guest registers stay in host registers.
#if defined(__AVX512F__)
#define PPC_IO_CLOBBERS_AVX512                                                                                   \
  , "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", \
      "xmm28", "xmm29", "xmm30", "xmm31", "k1", "k2", "k3", "k4", "k5", "k6", "k7"
#else
#define PPC_IO_CLOBBERS_AVX512
#endif
#define PPC_IO_CLOBBERS                                                                                          \
  "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", \
      "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc" PPC_IO_CLOBBERS_AVX512

using GuestMemory = u8[0x100000000ull];

PPC_INLINE u64 checked_io_read(Context& c, u8* base, u32 address, int size) {
  u64 result;
  u64 flag = 1;
  u8* memory = base;
  u64 order = c.io_order;  // a register operand: the statement itself touches no memory
  asm("lea -128(%%rsp), %%rsp\n\t"
      "call varnok_io_read_thunk\n\t"
      "lea 128(%%rsp), %%rsp"
      : "=a"(result), "+D"(address), "+S"(size), "+d"(flag), "+c"(memory), "+r"(order),
        "+m"(*reinterpret_cast<GuestMemory*>(base))
      :
      : "r8", PPC_IO_CLOBBERS);
  c.io_order = order;
  return result;
}
PPC_INLINE void checked_io_write(Context& c, u8* base, u32 address, u64 value, int size) {
  u64 result;
  u64 flag = 1;
  register u8* memory asm("r8") = base;
  u64 order = c.io_order;
  asm("lea -128(%%rsp), %%rsp\n\t"
      "call varnok_io_write_thunk\n\t"
      "lea 128(%%rsp), %%rsp"
      : "=a"(result), "+D"(address), "+S"(value), "+d"(size), "+c"(flag), "+r"(memory), "+r"(order),
        "+m"(*reinterpret_cast<GuestMemory*>(base))
      :
      : PPC_IO_CLOBBERS);
  c.io_order = order;
}
#undef PPC_IO_CLOBBERS
#undef PPC_IO_CLOBBERS_AVX512

// The thunks: entered with the stack pointer at any alignment, they align it as the
// calling convention wants and call the handler with the arguments still in their
// registers. Each object file carries them in a COMDAT group; the linker keeps one.
#define PPC_IO_THUNK(thunk, target)                                        \
  ".pushsection .text." #thunk ",\"axG\",@progbits," #thunk ",comdat\n"   \
  ".weak " #thunk "\n"                                                     \
  ".hidden " #thunk "\n"                                                   \
  ".type " #thunk ", @function\n"                                          \
  #thunk ":\n"                                                             \
  ".cfi_startproc\n"                                                      \
  "pushq %rbp\n"                                                          \
  ".cfi_def_cfa_offset 16\n"                                              \
  ".cfi_offset %rbp, -16\n"                                               \
  "movq %rsp, %rbp\n"                                                     \
  ".cfi_def_cfa_register %rbp\n"                                          \
  "andq $-16, %rsp\n"                                                     \
  "call " #target "@PLT\n"                                                \
  "leave\n"                                                               \
  ".cfi_def_cfa %rsp, 8\n"                                                \
  "ret\n"                                                                 \
  ".cfi_endproc\n"                                                        \
  ".size " #thunk ", .-" #thunk "\n"                                       \
  ".popsection\n"
asm(PPC_IO_THUNK(varnok_io_read_thunk, varnok_io_read) PPC_IO_THUNK(varnok_io_write_thunk, varnok_io_write));
#undef PPC_IO_THUNK
#else
PPC_INLINE u64 checked_io_read(Context&, u8* base, u32 address, int size) {
  return varnok_io_read(address, size, true, base);
}
PPC_INLINE void checked_io_write(Context&, u8* base, u32 address, u64 value, int size) {
  varnok_io_write(address, value, size, true, base);
}
#endif

}  // namespace detail

// Every accessor is called with the guest state and guest memory and a guest address.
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
  template <class T>
  static PPC_INLINE T read(Context&, u8* base, u32 address) {
    return read<T>(base, address);
  }
  template <class T>
  static PPC_INLINE void write(Context&, u8* base, u32 address, T value) {
    write<T>(base, address, value);
  }
};

// A hardware register: an ordinary call, ordered with every guest access.
struct Mmio {
  template <class T>
  static PPC_INLINE T read(Context&, u8*, u32 address) {
    return static_cast<T>(detail::io_read(address, sizeof(T), false));
  }
  template <class T>
  static PPC_INLINE void write(Context&, u8*, u32 address, T value) {
    detail::io_write(address, value, sizeof(T), false);
  }
};

// The graphics write-gather pipe: only written.
struct GatherPipe : Mmio {};

// Decided per access: RAM directly, hardware registers through the hooks, anything
// else ends the program with the address.
struct Checked {
  template <class T>
  static PPC_INLINE T read(Context& c, u8* base, u32 address) {
    if (detail::in_main_ram(address, sizeof(T))) [[likely]]
      return detail::load_be<T>(base + address);
    return static_cast<T>(detail::checked_io_read(c, base, address, sizeof(T)));
  }
  template <class T>
  static PPC_INLINE void write(Context& c, u8* base, u32 address, T value) {
    if (detail::in_main_ram(address, sizeof(T))) [[likely]] {
      detail::store_be<T>(base + address, value);
      return;
    }
    detail::checked_io_write(c, base, address, value, sizeof(T));
  }
};

}  // namespace Mem

}  // namespace ppc
