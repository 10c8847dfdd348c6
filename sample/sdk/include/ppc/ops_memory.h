// Loads and stores. Each is a template over the accessor that generated code chose
// for the instruction (ppc/memory.h); effective addresses wrap at 32 bits.
#pragma once

#include "ppc/float_support.h"
#include "ppc/memory.h"
#include "ppc/ops_integer.h"

namespace ppc {
namespace detail {

// Turns each load and store into an effective-address calculation and one or more calls to the
// accessor M's read and write, which take the Context, base and a 32-bit address. Plain forms add
// a displacement or rB to rA and read r0 as zero through gpr_or_zero. Update forms use rA as it is
// and write the address back to rA only after the access. String, multiple and block forms loop
// over bytes, registers or doublewords through the same accessor. lwarx and stwcx_rc share the
// reserved and reserve_address fields of Context, and float forms pass values through helper
// conversions between the memory word and the fpr's double.
PPC_INLINE u32 ea_d(const Context& c, int a, int d) { return gpr_or_zero(c, a) + static_cast<u32>(d); }
// Indexed form: rA (or 0 for r0) plus rB, wrapping in u32 arithmetic.
PPC_INLINE u32 ea_x(const Context& c, int a, int b) { return gpr_or_zero(c, a) + c.gpr[b]; }

// lswi/lswx: n bytes into rD, rD+1, ... (wrapping after r31), high byte first; the
// unfilled low bytes of the last register become zero.
template <class M>
PPC_INLINE void load_string(Context& c, u8* base, int d, u32 ea, u32 n) {
  // Starting one below rD makes the first i & 3 == 0 step land on rD itself.
  int r = d - 1;
  for (u32 i = 0; i < n; ++i) {
    if ((i & 3u) == 0) {
      // Each register is cleared when its first byte arrives. With d 30 and n 5, r30 gets four
      // bytes, the fifth goes to the top of r31, and r31's low three bytes stay 0. The & 31 wraps
      // from r31 to r0.
      r = (r + 1) & 31;
      c.gpr[r] = 0;
    }
    // Byte i goes to shift 24 - 8 * (i & 3), so offsets 0, 1, 2 and 3 within a register land at
    // shifts 24, 16, 8 and 0.
    c.gpr[r] |= static_cast<u32>(M::template read<u8>(c, base, ea + i)) << (24 - 8 * (i & 3u));
  }
}
template <class M>
PPC_INLINE void store_string(Context& c, u8* base, int s, u32 ea, u32 n) {
  // Walks registers the same way as load_string but only reads them, so a partial last register
  // writes just its high bytes.
  int r = s - 1;
  for (u32 i = 0; i < n; ++i) {
    if ((i & 3u) == 0) r = (r + 1) & 31;
    // Bytes leave each register from the top down, matching the order load_string fills them.
    M::template write<u8>(c, base, ea + i, static_cast<u8>(c.gpr[r] >> (24 - 8 * (i & 3u))));
  }
}

template <class M>
PPC_INLINE void zero_block(Context& c, u8* base, u32 ea) {
  // Rounds down to the 32-byte block: ea 0x1234 becomes 0x1220, and addresses 0x1220 to 0x123F are
  // cleared.
  ea &= ~31u;
  // Four 8-byte zero writes cover the 32 bytes.
  for (u32 i = 0; i < 32; i += 8) M::template write<u64>(c, base, ea + i, 0);
}

}  // namespace detail

namespace op {

// ---- Integer loads: D form (rD, rA, d), indexed (rD, rA, rB), update forms write the
// effective address to rA after the load ----
#define PPC_LOAD(name, T, conv)                                                                   \
  template <class M>                                                                              \
  PPC_INLINE void name(Context& c, u8* base, int d, int a, int off) {                             \
    c.gpr[d] = conv(M::template read<T>(c, base, detail::ea_d(c, a, off)));                          \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##u(Context& c, u8* base, int d, int a, int off) {                          \
    const u32 ea = c.gpr[a] + static_cast<u32>(off);                                              \
    c.gpr[d] = conv(M::template read<T>(c, base, ea));                                               \
    c.gpr[a] = ea;                                                                                \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##x(Context& c, u8* base, int d, int a, int b) {                            \
    c.gpr[d] = conv(M::template read<T>(c, base, detail::ea_x(c, a, b)));                            \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##ux(Context& c, u8* base, int d, int a, int b) {                           \
    const u32 ea = c.gpr[a] + c.gpr[b];                                                           \
    c.gpr[d] = conv(M::template read<T>(c, base, ea));                                               \
    c.gpr[a] = ea;                                                                                \
  }
// Zero extension: a loaded u8 or u16 widens with zero high bits.
#define PPC_ZEXT(v) static_cast<u32>(v)
// Sign extension from 16 bits: 0x8000 becomes 0xFFFF8000, which lha needs and lhz must not do.
#define PPC_SEXT16(v) static_cast<u32>(static_cast<s32>(static_cast<s16>(v)))
// Each expansion defines four templates, name, name##u, name##x and name##ux, for example lwz,
// lwzu, lwzx and lwzux. The PPC_STORE expansions below follow the same four shapes, narrowing rS
// to T with static_cast before writing.
PPC_LOAD(lwz, u32, PPC_ZEXT)
PPC_LOAD(lhz, u16, PPC_ZEXT)
PPC_LOAD(lha, u16, PPC_SEXT16)
PPC_LOAD(lbz, u8, PPC_ZEXT)
#undef PPC_LOAD
#undef PPC_ZEXT
#undef PPC_SEXT16

// ---- Integer stores (rS, rA, d | rB) ----
#define PPC_STORE(name, T)                                                                        \
  template <class M>                                                                              \
  PPC_INLINE void name(Context& c, u8* base, int s, int a, int off) {                             \
    M::template write<T>(c, base, detail::ea_d(c, a, off), static_cast<T>(c.gpr[s]));                \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##u(Context& c, u8* base, int s, int a, int off) {                          \
    const u32 ea = c.gpr[a] + static_cast<u32>(off);                                              \
    M::template write<T>(c, base, ea, static_cast<T>(c.gpr[s]));                                     \
    c.gpr[a] = ea;                                                                                \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##x(Context& c, u8* base, int s, int a, int b) {                            \
    M::template write<T>(c, base, detail::ea_x(c, a, b), static_cast<T>(c.gpr[s]));                 \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##ux(Context& c, u8* base, int s, int a, int b) {                           \
    const u32 ea = c.gpr[a] + c.gpr[b];                                                           \
    M::template write<T>(c, base, ea, static_cast<T>(c.gpr[s]));                                     \
    c.gpr[a] = ea;                                                                                \
  }
PPC_STORE(stw, u32)
PPC_STORE(sth, u16)
PPC_STORE(stb, u8)
#undef PPC_STORE

// ---- Byte-reversed (little-endian) forms ----
template <class M>
PPC_INLINE void lwbrx(Context& c, u8* base, int d, int a, int b) {
  // The bytes of the word M returns are swapped, so rD gets the reverse byte order of what lwzx
  // would give for the same address.
  c.gpr[d] = __builtin_bswap32(M::template read<u32>(c, base, detail::ea_x(c, a, b)));
}
template <class M>
PPC_INLINE void lhbrx(Context& c, u8* base, int d, int a, int b) {
  // The 16-bit swap result widens with zeros, so this form never sign-extends.
  c.gpr[d] = __builtin_bswap16(M::template read<u16>(c, base, detail::ea_x(c, a, b)));
}
template <class M>
PPC_INLINE void stwbrx(Context& c, u8* base, int s, int a, int b) {
  // rS is swapped before the write, so memory receives its bytes in reverse of stwx.
  M::template write<u32>(c, base, detail::ea_x(c, a, b), __builtin_bswap32(c.gpr[s]));
}
template <class M>
PPC_INLINE void sthbrx(Context& c, u8* base, int s, int a, int b) {
  // Only rS's low halfword is taken, swapped and written.
  M::template write<u16>(c, base, detail::ea_x(c, a, b), __builtin_bswap16(static_cast<u16>(c.gpr[s])));
}

// ---- External control: plain word accesses here (no external device is attached) ----
template <class M>
PPC_INLINE void eciwx(Context& c, u8* base, int d, int a, int b) {
  // Reads the same word at the same indexed address as lwzx would.
  c.gpr[d] = M::template read<u32>(c, base, detail::ea_x(c, a, b));
}
template <class M>
PPC_INLINE void ecowx(Context& c, u8* base, int s, int a, int b) {
  // Writes the same word to the same indexed address as stwx would.
  M::template write<u32>(c, base, detail::ea_x(c, a, b), c.gpr[s]);
}

// ---- Multiple and string forms ----
template <class M>
PPC_INLINE void lmw(Context& c, u8* base, int d, int a, int off) {
  // lmw and stmw have no update form, so rA is only read.
  u32 ea = detail::ea_d(c, a, off);
  // Loads 32 - d words into consecutive registers. With d 29, r29, r30 and r31 come from ea, ea +
  // 4 and ea + 8.
  for (int r = d; r < 32; ++r, ea += 4) c.gpr[r] = M::template read<u32>(c, base, ea);
}
template <class M>
PPC_INLINE void stmw(Context& c, u8* base, int s, int a, int off) {
  u32 ea = detail::ea_d(c, a, off);
  // Stores rS through r31 at ascending word addresses, mirroring lmw.
  for (int r = s; r < 32; ++r, ea += 4) M::template write<u32>(c, base, ea, c.gpr[r]);
}
// nb 0 means 32 bytes.
template <class M>
PPC_INLINE void lswi(Context& c, u8* base, int d, int a, int nb) {
  // There is no displacement: the address is rA alone, or 0 for r0. nb 6 fills rD fully and the
  // top two bytes of the next register.
  detail::load_string<M>(c, base, d, detail::gpr_or_zero(c, a), nb ? static_cast<u32>(nb) : 32u);
}
template <class M>
PPC_INLINE void stswi(Context& c, u8* base, int s, int a, int nb) {
  // Same address and byte count rules as lswi, reading registers instead of writing them.
  detail::store_string<M>(c, base, s, detail::gpr_or_zero(c, a), nb ? static_cast<u32>(nb) : 32u);
}
// The byte count comes from XER; 0 transfers nothing.
template <class M>
PPC_INLINE void lswx(Context& c, u8* base, int d, int a, int b) {
  // The count is xer_bc as read now, so it must be set before this call.
  detail::load_string<M>(c, base, d, detail::ea_x(c, a, b), c.xer_bc);
}
template <class M>
PPC_INLINE void stswx(Context& c, u8* base, int s, int a, int b) {
  // Same xer_bc count as lswx, from rD's counterpart rS onward.
  detail::store_string<M>(c, base, s, detail::ea_x(c, a, b), c.xer_bc);
}

// ---- Reservation ----
template <class M>
PPC_INLINE void lwarx(Context& c, u8* base, int d, int a, int b) {
  const u32 ea = detail::ea_x(c, a, b);
  c.gpr[d] = M::template read<u32>(c, base, ea);
  // The reservation is this flag plus this exact address; stwcx_rc tests the address by equality,
  // not by block.
  c.reserved = true;
  c.reserve_address = ea;
}
// Stores when the reservation is held for this address; CR0 EQ tells whether it did.
// The reservation is cleared either way.
template <class M>
PPC_INLINE void stwcx_rc(Context& c, u8* base, int s, int a, int b) {
  const u32 ea = detail::ea_x(c, a, b);
  // Succeeds only if a reservation is held and its address equals this ea exactly.
  const bool ok = c.reserved && c.reserve_address == ea;
  // With no matching reservation nothing is written, but CR0 is still set below.
  if (ok) M::template write<u32>(c, base, ea, c.gpr[s]);
  c.reserved = false;
  // CR0 holds only EQ or nothing, plus SO; LT and GT are never set here.
  c.cr[0] = static_cast<u8>((ok ? kCrEq : 0) | c.xer_so);
}

// ---- Cache block zero (rA, rB): the 32-byte block holding the address ----
template <class M>
PPC_INLINE void dcbz(Context& c, u8* base, int a, int b) {
  // Clears the whole 32-byte block around the indexed address, not just the addressed byte.
  detail::zero_block<M>(c, base, detail::ea_x(c, a, b));
}
template <class M>
PPC_INLINE void dcbz_l(Context& c, u8* base, int a, int b) {
  // dcbz_l performs the same 32-byte clear as dcbz here.
  detail::zero_block<M>(c, base, detail::ea_x(c, a, b));
}

// ---- Floating-point loads: lfs converts to double exactly and fills both halves ----
#define PPC_FLOAD(name, read_value, assign)                                                       \
  template <class M>                                                                              \
  PPC_INLINE void name(Context& c, u8* base, int d, int a, int off) {                             \
    const u32 ea = detail::ea_d(c, a, off);                                                       \
    const double v = read_value;                                                                  \
    assign;                                                                                       \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##u(Context& c, u8* base, int d, int a, int off) {                          \
    const u32 ea = c.gpr[a] + static_cast<u32>(off);                                              \
    const double v = read_value;                                                                  \
    assign;                                                                                       \
    c.gpr[a] = ea;                                                                                \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##x(Context& c, u8* base, int d, int a, int b) {                            \
    const u32 ea = detail::ea_x(c, a, b);                                                         \
    const double v = read_value;                                                                  \
    assign;                                                                                       \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##ux(Context& c, u8* base, int d, int a, int b) {                           \
    const u32 ea = c.gpr[a] + c.gpr[b];                                                           \
    const double v = read_value;                                                                  \
    assign;                                                                                       \
    c.gpr[a] = ea;                                                                                \
  }
// lfs writes the converted value to both ps0 and ps1, while lfd writes only ps0 and leaves ps1 as
// it was. In the update shapes v is read from ea before rA is written. PPC_FSTORE below builds
// stfs and stfd in the same four shapes, each writing a value taken from ps0.
PPC_FLOAD(lfs, detail::single_to_double(M::template read<u32>(c, base, ea)), (c.fpr[d].ps0 = v, c.fpr[d].ps1 = v))
PPC_FLOAD(lfd, double_of(M::template read<u64>(c, base, ea)), c.fpr[d].ps0 = v)
#undef PPC_FLOAD

// ---- Floating-point stores: stfs converts ps0 to single without rounding ----
#define PPC_FSTORE(name, T, value)                                                                \
  template <class M>                                                                              \
  PPC_INLINE void name(Context& c, u8* base, int s, int a, int off) {                             \
    M::template write<T>(c, base, detail::ea_d(c, a, off), value);                                   \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##u(Context& c, u8* base, int s, int a, int off) {                          \
    const u32 ea = c.gpr[a] + static_cast<u32>(off);                                              \
    M::template write<T>(c, base, ea, value);                                                        \
    c.gpr[a] = ea;                                                                                \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##x(Context& c, u8* base, int s, int a, int b) {                            \
    M::template write<T>(c, base, detail::ea_x(c, a, b), value);                                     \
  }                                                                                               \
  template <class M>                                                                              \
  PPC_INLINE void name##ux(Context& c, u8* base, int s, int a, int b) {                           \
    const u32 ea = c.gpr[a] + c.gpr[b];                                                           \
    M::template write<T>(c, base, ea, value);                                                        \
    c.gpr[a] = ea;                                                                                \
  }
PPC_FSTORE(stfs, u32, detail::double_to_single(c.fpr[s].ps0))
PPC_FSTORE(stfd, u64, bits_of(c.fpr[s].ps0))
#undef PPC_FSTORE

// stfiwx: the low word of the register's bits, unchanged.
template <class M>
PPC_INLINE void stfiwx(Context& c, u8* base, int s, int a, int b) {
  // The cast keeps the low 32 bits of ps0's 64-bit pattern; no numeric conversion to integer or
  // single is done.
  M::template write<u32>(c, base, detail::ea_x(c, a, b), static_cast<u32>(bits_of(c.fpr[s].ps0)));
}

}  // namespace op
}  // namespace ppc
