// Branch decisions, the system-call / return-from-interrupt / interrupt-point hooks and
// the macros that open generated functions.
#pragma once

#include "ppc/context.h"

// Guest functions: `ctx` and `base` never alias (guest memory is a separate mapping),
// which lets the optimiser keep registers across guest stores.
#define PPC_FUNC_IMPL(name) \
  void name([[maybe_unused]] ::ppc::Context& __restrict ctx, [[maybe_unused]] ::ppc::u8* __restrict base)
#define PPC_WEAK_FUNC(name) \
  __attribute__((weak)) void name([[maybe_unused]] ::ppc::Context& __restrict ctx, [[maybe_unused]] ::ppc::u8* __restrict base)
#define PPC_EXTERN_FUNC(name) void name(::ppc::Context& ctx, ::ppc::u8* base)
#define PPC_HOOK(name) void name(::ppc::Context& ctx, ::ppc::u8* base)

// Function-entry tracing: nothing unless the game defines PPC_TRACE_ENTER itself.
#ifndef PPC_TRACE_ENTER
#define PPC_TRACE_ENTER(address) ((void)0)
#endif

namespace ppc {

// bc and bclr: BO bit 2 (value 4) clear decrements CTR and tests it against zero (bit 1
// says which way); BO bit 4 (value 16) clear tests CR bit BI against BO bit 3.
PPC_INLINE bool bc_cond(Context& c, int bo, int bi) {
  bool ctr_ok = true;
  if (!(bo & 4)) {
    --c.ctr;
    ctr_ok = (c.ctr != 0) != ((bo & 2) != 0);
  }
  const bool cond_ok = (bo & 16) || cr_bit(c, bi) == static_cast<u32>((bo >> 3) & 1);
  return ctr_ok && cond_ok;
}

// bcctr: the condition only; a form that would decrement CTR is invalid and is treated
// as not decrementing.
PPC_INLINE bool bcctr_cond(Context& c, int bo, int bi) {
  return (bo & 16) || cr_bit(c, bi) == static_cast<u32>((bo >> 3) & 1);
}

// Handlers for sc and rfi (called with the instruction's address) and the optional
// interrupt point of backward branches.
struct Hooks {
  void (*syscall)(Context& ctx, u8* base, u32 address);
  void (*rfi)(Context& ctx, u8* base, u32 address);
  void (*interrupts)(Context& ctx, u8* base);  // may be null
};

namespace detail {
PPC_COLD inline void syscall_unhandled(Context&, u8*, u32 address) {
  fatal_at("system call at 0x%08X with no handler", address);
}
PPC_COLD inline void rfi_unhandled(Context&, u8*, u32 address) {
  fatal_at("return from interrupt at 0x%08X with no handler", address);
}
}  // namespace detail

inline Hooks g_hooks = {detail::syscall_unhandled, detail::rfi_unhandled, nullptr};

PPC_INLINE void check_interrupts(Context& c, u8* base) {
  if (g_hooks.interrupts) [[unlikely]]
    g_hooks.interrupts(c, base);
}

}  // namespace ppc
