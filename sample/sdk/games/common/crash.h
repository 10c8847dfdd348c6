// What happens when the game crashes: a fault (a guest access outside the memory the
// console has, or a fault of the host code) or a fatal error of the runtime writes
// crash-report.txt into the user folder, logs "[crash]" lines and ends the program with
// exit code 3.
#pragma once

#include <string>

#include "ppc/context.h"

namespace ppc {

inline constexpr int kCrashExitCode = 3;

// Installs the signal handlers and the runtime's fatal handler. `ctx` (may be null) is
// the guest state shown in the report; `guest_base` is the host address of guest memory.
void install_crash_handlers(const std::string& user_dir, const std::string& title, const Context* ctx,
                            const u8* guest_base);

}  // namespace ppc
