// Starting the recompiled program: the DOL's sections in guest memory, the initial
// processor state, and the system calls the program makes (write and exit, numbered as
// on Linux PowerPC).
#pragma once

#include <string>

#include "ppc/module.h"

namespace ppc {

// The initial stack pointer: 16 bytes below the top of the console's 24 MiB of RAM.
inline constexpr u32 kStackTop = 0x817FFFF0u;

// Thrown by the exit system call to unwind the guest's native call stack.
struct GuestExit {
  int code;
};

// Copies the text and data sections of the DOL executable in `data` into guest memory
// and zeroes its bss range (before the sections, which may overlap it). Every section
// must lie in RAM and inside the file. On failure returns false with a sentence in
// `error`; guest memory may then hold part of the program.
bool load_dol(u8* base, const u8* data, std::size_t size, u32* entry, std::string* error);

// Processor state at the entry point: r1 = kStackTop (its back-chain word zero),
// r13 = the module's sda_base, r2 = its sda2_base, MSR with floating point enabled,
// paired singles enabled in HID2; everything else zero.
void reset_context(Context& ctx, u8* base, const RecompiledModule& module);

// The system-call hook: r0 = 4 is write(r3 = fd, r4 = buffer, r5 = length) to standard
// output or standard error; r0 = 1 or 234 is exit(r3). As on Linux, r3 returns the
// result, or a positive error number with CR0 SO set: EBADF for another descriptor,
// EFAULT for a buffer outside RAM, ENOSYS for another call.
void linux_syscall(Context& ctx, u8* base, u32 address);

// Installs linux_syscall and runs the module's entry function until the program exits.
// Returns the exit status (r3 & 0xFF of the exit call, or of r3 when the entry function
// returns). A module without a function at its entry point is fatal.
int run_module(Context& ctx, u8* base, const RecompiledModule& module);

}  // namespace ppc
