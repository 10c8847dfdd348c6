/*
 * Loads the DOL executable's sections into guest memory, sets the processor state for its entry
 * point, serves the guest's write and exit system calls and runs the recompiled entry function.
 * load_dol checks each range against RAM before copying. reset_context must come before
 * run_module, so that r1, r2 and r13 hold their start values. run_module installs linux_syscall as
 * the hook and calls the entry; an exit call unwinds back to it as a GuestExit.
 */
#include "guest_runtime.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ppc {
namespace {

constexpr std::size_t kDolHeaderSize = 0x100;
constexpr int kTextSections = 7;
constexpr int kDataSections = 11;
// The offset, address and length tables each hold 18 words (0x48 bytes), which is why they start
// at 0x00, 0x48 and 0x90.
constexpr int kSections = kTextSections + kDataSections;

u32 header_word(const u8* data, std::size_t offset) { return detail::load_be<u32>(data + offset); }

// [address, address + size) inside one RAM window (the cached one or its mirror).
bool ram_range(u32 address, u32 size) {
  // Rejecting an oversized range first keeps kRamSize - size from wrapping below zero.
  if (size > kRamSize) return false;
  // An address below a window's base wraps to a huge unsigned value, so one comparison checks both
  // ends, and comparing with kRamSize - size avoids overflowing address + size.
  return address - kRamBase <= kRamSize - size || address - kRamMirrorBase <= kRamSize - size;
}

std::string hex(u32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// SO is cleared on success as well, so a bit left in CR0 by earlier code is never read as a
// failure.
void set_result(Context& ctx, u32 value, bool failed) {
  ctx.gpr[3] = value;
  ctx.cr[0] = static_cast<u8>(failed ? (ctx.cr[0] | kCrSo) : (ctx.cr[0] & ~kCrSo));
}

}  // namespace

bool load_dol(u8* base, const u8* data, std::size_t size, u32* entry, std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  if (size < kDolHeaderSize) return fail("The executable is shorter than its 256-byte header.");
  const u32 bss_address = header_word(data, 0xD8);
  const u32 bss_size = header_word(data, 0xDC);
  if (bss_size != 0) {
    if (!ram_range(bss_address, bss_size))
      return fail("The executable's bss range at " + hex(bss_address) + " lies outside RAM.");
    std::memset(base + bss_address, 0, bss_size);
  }
  for (int i = 0; i < kSections; ++i) {
    const u32 offset = header_word(data, 0x00 + 4 * i);
    const u32 address = header_word(data, 0x48 + 4 * i);
    const u32 length = header_word(data, 0x90 + 4 * i);
    if (length == 0) continue;
    // Summed in 64 bits, so an offset near 0xFFFFFFFF plus a length cannot wrap past the check.
    if (static_cast<u64>(offset) + length > size)
      return fail("Section " + std::to_string(i) + " of the executable extends past the end of the file.");
    if (!ram_range(address, length))
      return fail("Section " + std::to_string(i) + " of the executable at " + hex(address) + " lies outside RAM.");
    std::memcpy(base + address, data + offset, length);
  }
  // The entry point is the word at 0xE0, inside the 256-byte header checked above.
  if (entry) *entry = header_word(data, 0xE0);
  return true;
}

void reset_context(Context& ctx, u8* base, const RecompiledModule& module) {
  ctx = Context{};
  ctx.gpr[1] = kStackTop;
  detail::store_be<u32>(base + kStackTop, 0);
  ctx.gpr[2] = module.sda2_base;
  ctx.gpr[13] = module.sda_base;
  ctx.msr = 0x00002032u;    // FP, IR, DR
  ctx.hid2 = 0xA0000000u;   // LSQE, PSE: quantized loads and paired singles on
  set_fpscr(ctx, 0);  // and the host's rounding mode and exception flags with it
}

void linux_syscall(Context& ctx, u8* base, u32) {
  switch (ctx.gpr[0]) {
    case 4: {
      const u32 fd = ctx.gpr[3], buffer = ctx.gpr[4], length = ctx.gpr[5];
      if (fd != 1 && fd != 2) return set_result(ctx, EBADF, true);
      // A zero-length write skips the range check, so any buffer address is accepted for it.
      if (length != 0 && !ram_range(buffer, length)) return set_result(ctx, EFAULT, true);
      const ssize_t written = ::write(static_cast<int>(fd), base + buffer, length);
      // errno is positive, and it goes back in r3 with SO set, as the failures above.
      if (written < 0) return set_result(ctx, static_cast<u32>(errno), true);
      return set_result(ctx, static_cast<u32>(written), false);
    }
    case 1:
    case 234:
      // Only the low byte of r3 is kept: r3 = 0x102 exits with status 2.
      throw GuestExit{static_cast<int>(ctx.gpr[3] & 0xFFu)};
    default:
      return set_result(ctx, ENOSYS, true);
  }
}

int run_module(Context& ctx, u8* base, const RecompiledModule& module) {
  // The hook is set before the entry runs, so the program's first system call already reaches
  // linux_syscall.
  g_hooks.syscall = linux_syscall;
  const GuestFunction entry = find_function(module, module.entry);
  if (!entry) fatal_at("no recompiled function starts at the entry point 0x%08X", module.entry);
  try {
    entry(ctx, base);
  } catch (const GuestExit& exit) {
    return exit.code;
  }
  // The entry function returned without an exit call: r3 gives the status, masked the same way.
  return static_cast<int>(ctx.gpr[3] & 0xFFu);
}

}  // namespace ppc
