// The table of recompiled functions and the run-time transfers that use it.
#pragma once

#include "ppc/recomp.h"

namespace ppc {

using GuestFunction = void (*)(Context& ctx, u8* base);

struct FuncMapping {
  u32 address;
  GuestFunction fn;
};

// A guest instruction word replaced before recompilation.
struct InstructionPatch {
  u32 address;
  u32 word;
};

struct RecompiledModule {
  const FuncMapping* functions;  // sorted by address
  std::size_t function_count;
  const InstructionPatch* patches;  // may be null
  std::size_t patch_count;
  u32 entry;
  u32 sda_base;
  u32 sda2_base;
};

// The recompiled function that starts at `address`, or null.
__attribute__((noinline)) inline GuestFunction find_function(const RecompiledModule& m, u32 address) {
  std::size_t lo = 0, hi = m.function_count;  // the first entry >= address is in [lo, hi]
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (m.functions[mid].address < address) lo = mid + 1;
    else hi = mid;
  }
  return lo != m.function_count && m.functions[lo].address == address ? m.functions[lo].fn : nullptr;
}

}  // namespace ppc

namespace guest {
extern const ::ppc::RecompiledModule g_module;
}

namespace ppc {

// Calls the guest function at `target` (an indirect call, or a direct one to an address
// where no function was recompiled) and returns when it returns.
inline void call(Context& c, u8* base, u32 target) {
  const GuestFunction fn = find_function(guest::g_module, target);
  if (!fn) [[unlikely]]
    fatal_at("call to 0x%08X, where no recompiled function starts", target);
  fn(c, base);
}

// Continues at `target` from a function that returns right after. A jump back to the
// address the function was called from, with the stack pointer as it was on entry, is
// a return (the epilogue idiom mtctr r0; bctr); any other target must be a function
// start, entered as a tail call so that its return goes to our caller.
inline void jump(Context& c, u8* base, u32 target, u32 entry_lr, u32 entry_sp) {
  if (target == (entry_lr & ~3u) && c.gpr[1] == entry_sp) return;
  const GuestFunction fn = find_function(guest::g_module, target);
  if (!fn) [[unlikely]]
    fatal_at("jump to 0x%08X, where no recompiled function starts", target);
  fn(c, base);
}

}  // namespace ppc
