// Guest memory accessors. Generated code names one per memory instruction:
// Mem::Ram for addresses known to be RAM, Mem::Mmio and Mem::GatherPipe for hardware
// registers, Mem::Checked where the address is decided at run time.
#pragma once

#include "ppc/context.h"
#include "ppc/thunk.h"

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
// calls and with guest RAM accesses (see Mem::Checked).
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
// A Checked access is one statement: the range test, the RAM access and, for anything
// else, the call of the rare path through a thunk that keeps every register
// (ppc/thunk.h). A branch and a call the compiler sees would cost compile time in every
// later pass for every access, and a call, even a cold one, would stop the compiler from
// keeping guest registers (fields of the Context in memory, which any call may reach) in
// host registers across a loop that holds a checked access. Guest memory is named as read
// and written by the statement, so RAM accesses stay in order around it (a buffer filled
// in RAM before a register write that starts a transfer; a register read that finishes
// one); the Context is not. What keeps hardware accesses in order, and from being merged,
// dropped (a read whose value goes unused) or hoisted out of a polling loop, is
// Context::io_order: each statement takes and returns it. (Volatile statements would do
// the same, but the compiler's scheduler treats each as a barrier: a tight loop of RAM
// accesses measured some 5 per cent slower.)
using GuestMemory = u8[0x100000000ull];

// The rare path's frame: the value read or to write, and the access.
struct IoCall {
  u64 value;
  u8* base;
  u32 address;
  u32 size;
  u32 write;
};
static_assert(__builtin_offsetof(IoCall, base) == 8 && __builtin_offsetof(IoCall, address) == 16 &&
              __builtin_offsetof(IoCall, size) == 20 && __builtin_offsetof(IoCall, write) == 24);
extern "C" PPC_COLD __attribute__((used)) inline void varnok_checked_rare(IoCall* call) {
  if (call->write) varnok_io_write(call->address, call->value, static_cast<int>(call->size), true, call->base);
  else call->value = varnok_io_read(call->address, static_cast<int>(call->size), true, call->base);
}
#define PPC_CHECKED_THUNK "varnok_checked_thunk_" PPC_THUNK_ISA

// The range test of in_main_ram: [address, address + size) in the main RAM window goes
// straight on to the access at label 1. Everything else goes to code placed after the
// code of the section (subsection 1), so that an access to RAM runs straight through:
// the mirror (0x40000000 above) back to label 1, the rest to the thunk, with the access
// in a frame below the red zone, and on to label 3.
#define PPC_CHECKED_TEST                                  \
  "lea -0x80000000(%[address]), %k[scratch]\n\t"          \
  "cmp %[last], %k[scratch]\n\t"                          \
  "ja 2f\n"                                               \
  "1:\n\t"
#define PPC_CHECKED_RARE_CALL(size, write, value, result) \
  ".subsection 1\n"                                       \
  "2:\n\t"                                                \
  "sub $0x40000000, %k[scratch]\n\t"                      \
  "cmp %[last], %k[scratch]\n\t"                          \
  "jbe 1b\n\t"                                            \
  "lea -160(%%rsp), %%rsp\n\t" value                      \
  "movq %[base], 8(%%rsp)\n\t"                            \
  "movl %k[address], 16(%%rsp)\n\t"                       \
  "movl $" #size ", 20(%%rsp)\n\t"                        \
  "movl $" #write ", 24(%%rsp)\n\t"                       \
  "call " PPC_CHECKED_THUNK "\n\t" result                 \
  "lea 160(%%rsp), %%rsp\n\t"                             \
  "jmp 3f\n"                                              \
  ".previous\n"                                           \
  "3:"
#define PPC_CHECKED_READ(T, size, load)                                                             \
  PPC_INLINE T checked_read_##T(Context& c, u8* base, u32 address) {                             \
    u64 value, scratch;                                                                           \
    u64 order = c.io_order; /* a register operand: the statement touches no Context field */      \
    const u64 at = address; /* zero-extended, for the addressing */                               \
    asm(PPC_CHECKED_TEST load PPC_CHECKED_RARE_CALL(size, 0, "", "movq 0(%%rsp), %q[value]\n\t")  \
        : [value] "=&r"(value), [scratch] "=&r"(scratch), "+r"(order),                            \
          "+m"(*reinterpret_cast<GuestMemory*>(base))                                             \
        : [base] "r"(base), [address] "r"(at), [last] "i"(kRamSize - size)                        \
        : "cc");                                                                                  \
    c.io_order = order;                                                                           \
    return static_cast<T>(value);                                                                 \
  }
#define PPC_CHECKED_WRITE(T, size, store)                                                           \
  PPC_INLINE void checked_write_##T(Context& c, u8* base, u32 address, T value) {                \
    u64 scratch;                                                                                  \
    u64 order = c.io_order;                                                                       \
    const u64 at = address;                                                                       \
    const u64 wide = value;                                                                       \
    asm(PPC_CHECKED_TEST store PPC_CHECKED_RARE_CALL(size, 1, "movq %q[value], 0(%%rsp)\n\t", "") \
        : [scratch] "=&r"(scratch), "+r"(order), "+m"(*reinterpret_cast<GuestMemory*>(base))      \
        : [base] "r"(base), [address] "r"(at), [value] "r"(wide), [last] "i"(kRamSize - size)     \
        : "cc");                                                                                  \
    c.io_order = order;                                                                           \
  }
PPC_CHECKED_READ(u8, 1, "movzbl (%[base],%[address]), %k[value]\n")
PPC_CHECKED_READ(u16, 2, "movzwl (%[base],%[address]), %k[value]\n\trolw $8, %w[value]\n")
PPC_CHECKED_WRITE(u8, 1, "movb %b[value], (%[base],%[address])\n")
PPC_CHECKED_WRITE(u16, 2, "mov %k[value], %k[scratch]\n\trolw $8, %w[scratch]\n\tmovw %w[scratch], (%[base],%[address])\n")
#if defined(__MOVBE__)
PPC_CHECKED_READ(u32, 4, "movbe (%[base],%[address]), %k[value]\n")
PPC_CHECKED_READ(u64, 8, "movbe (%[base],%[address]), %q[value]\n")
PPC_CHECKED_WRITE(u32, 4, "movbe %k[value], (%[base],%[address])\n")
PPC_CHECKED_WRITE(u64, 8, "movbe %q[value], (%[base],%[address])\n")
#else
PPC_CHECKED_READ(u32, 4, "movl (%[base],%[address]), %k[value]\n\tbswap %k[value]\n")
PPC_CHECKED_READ(u64, 8, "movq (%[base],%[address]), %q[value]\n\tbswap %q[value]\n")
PPC_CHECKED_WRITE(u32, 4, "mov %k[value], %k[scratch]\n\tbswap %k[scratch]\n\tmovl %k[scratch], (%[base],%[address])\n")
PPC_CHECKED_WRITE(u64, 8, "mov %q[value], %q[scratch]\n\tbswap %q[scratch]\n\tmovq %q[scratch], (%[base],%[address])\n")
#endif
#undef PPC_CHECKED_READ
#undef PPC_CHECKED_WRITE
#undef PPC_CHECKED_RARE_CALL
#undef PPC_CHECKED_TEST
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
#if defined(__x86_64__)
  template <class T>
  static PPC_INLINE T read(Context& c, u8* base, u32 address) {
    if constexpr (sizeof(T) == 1) return static_cast<T>(detail::checked_read_u8(c, base, address));
    else if constexpr (sizeof(T) == 2) return static_cast<T>(detail::checked_read_u16(c, base, address));
    else if constexpr (sizeof(T) == 4) return static_cast<T>(detail::checked_read_u32(c, base, address));
    else return static_cast<T>(detail::checked_read_u64(c, base, address));
  }
  template <class T>
  static PPC_INLINE void write(Context& c, u8* base, u32 address, T value) {
    if constexpr (sizeof(T) == 1) detail::checked_write_u8(c, base, address, static_cast<u8>(value));
    else if constexpr (sizeof(T) == 2) detail::checked_write_u16(c, base, address, static_cast<u16>(value));
    else if constexpr (sizeof(T) == 4) detail::checked_write_u32(c, base, address, static_cast<u32>(value));
    else detail::checked_write_u64(c, base, address, static_cast<u64>(value));
  }
#else
  template <class T>
  static PPC_INLINE T read(Context&, u8* base, u32 address) {
    if (detail::in_main_ram(address, sizeof(T))) [[likely]]
      return detail::load_be<T>(base + address);
    return static_cast<T>(detail::varnok_io_read(address, sizeof(T), true, base));
  }
  template <class T>
  static PPC_INLINE void write(Context&, u8* base, u32 address, T value) {
    if (detail::in_main_ram(address, sizeof(T))) [[likely]] {
      detail::store_be<T>(base + address, value);
      return;
    }
    detail::varnok_io_write(address, value, sizeof(T), true, base);
  }
#endif
};

}  // namespace Mem

}  // namespace ppc

#if defined(__x86_64__)
asm(PPC_KEEP_ALL_THUNK(PPC_CHECKED_THUNK, "varnok_checked_rare"));
#endif
