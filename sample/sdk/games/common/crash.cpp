/*
 * Turns a fault or a fatal runtime error into a crash report. install_crash_handlers copies the
 * report path and title into fixed buffers, keeps the guest context and memory base, sets the
 * runtime's fatal handler and registers on_signal to run on an alternate stack. on_signal words
 * the fault and calls crash, which builds its text in fixed Text buffers, writes the report with
 * plain system calls, logs to standard error and exits with kCrashExitCode. Everything the
 * handlers read is set up during installation, so installation must happen before the guest runs.
 */
#include "crash.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "guest_memory.h"

namespace ppc {
namespace {

// Everything the handlers need is prepared here before the guest runs: a signal handler
// may only use plain memory and system calls.
char g_report_path[4096];
char g_title[256];
const Context* g_ctx = nullptr;
const u8* g_base = nullptr;
char g_alt_stack[65536];

// Fixed buffer with no terminator; characters past 2048 are dropped, so long text is cut short.
struct Text {
  char data[2048];
  std::size_t size = 0;
  Text& add(const char* s) {
    while (*s && size < sizeof data) data[size++] = *s++;
    return *this;
  }
  // Prints exactly digits nibbles, higher bits dropped: hex(0x1F, 8) gives "0x0000001F".
  Text& hex(u64 v, int digits) {
    add("0x");
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
      const char c = "0123456789ABCDEF"[(v >> shift) & 15u];
      if (size < sizeof data) data[size++] = c;
    }
    return *this;
  }
  Text& dec(int v) {
    char digits[12];
    int n = 0;
    // Negation in unsigned arithmetic, so INT_MIN needs no signed overflow.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do digits[n++] = static_cast<char>('0' + u % 10); while (u /= 10);
    if (v < 0) add("-");
    while (n) {
      if (size < sizeof data) data[size++] = digits[--n];
      else --n;
    }
    return *this;
  }
};

// Loops over partial writes; on an error or a zero-byte write it gives up silently.
void write_all(int fd, const char* data, std::size_t size) {
  while (size) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

[[noreturn]] void crash(const char* reason_a, const char* reason_b) {
  Text log;
  log.add("[crash] ").add(g_title).add(" crashed: ").add(reason_a).add(reason_b).add("\n");
  Text report;
  report.add(g_title).add(" crashed.\n\n").add(reason_a).add(reason_b).add("\n");
  if (g_ctx) {
    report.add("\nGuest registers:\n  lr ").hex(g_ctx->lr, 8).add("  ctr ").hex(g_ctx->ctr, 8);
    for (int i = 0; i < 32; ++i) {
      if (i % 4 == 0) report.add("\n");
      report.add("  r").dec(i).add(i < 10 ? "  " : " ").hex(g_ctx->gpr[i], 8);
    }
    report.add("\n");
  }
#ifdef VARNOK_PACKAGE_VERSION
  report.add("\nVarnok ").add(VARNOK_PACKAGE_VERSION).add("\n");
#endif
  // O_TRUNC replaces an earlier report; when open fails, the log just lacks the report line.
  const int fd = ::open(g_report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    write_all(fd, report.data, report.size);
    ::close(fd);
    log.add("[crash] report: ").add(g_report_path).add("\n");
  }
  write_all(2, log.data, log.size);
  ::_exit(kCrashExitCode);
}

void on_signal(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const auto base = reinterpret_cast<std::uintptr_t>(g_base);
  Text reason;
  // The unsigned subtraction wraps for addresses below base, so one comparison bounds the window
  // on both sides; a fault at base + 0x1000 is reported as guest address 0x00001000.
  if ((signal == SIGSEGV || signal == SIGBUS) && g_base && address - base < kGuestWindowSize) {
    reason.add("the game accessed guest address ").hex(address - base, 8).add(", where the console has no memory.");
  } else {
    reason.add("host ").add(signal == SIGSEGV ? "segmentation fault" : signal == SIGBUS ? "bus error"
                          : signal == SIGILL ? "illegal instruction" : signal == SIGFPE ? "arithmetic fault" : "abort");
    if (signal != SIGABRT) reason.add(" at host address ").hex(address, 16);
    reason.add(".");
  }
  // Text keeps no terminator, so one is written at size, or over the last byte when full, before
  // the text is passed on as a C string.
  reason.data[reason.size < sizeof reason.data ? reason.size : sizeof reason.data - 1] = '\0';
  crash(reason.data, "");
}

void on_fatal(const char* text) {
  crash("the runtime stopped it: ", text);
}

void copy(char* out, std::size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

}  // namespace

void install_crash_handlers(const std::string& user_dir, const std::string& title, const Context* ctx,
                            const u8* guest_base) {
  copy(g_report_path, sizeof g_report_path, user_dir + "/crash-report.txt");
  copy(g_title, sizeof g_title, title);
  g_ctx = ctx;
  g_base = guest_base;
  g_fatal_handler = on_fatal;

  // Faults of a runaway guest recursion arrive on an exhausted stack.
  stack_t stack{};
  stack.ss_sp = g_alt_stack;
  stack.ss_size = sizeof g_alt_stack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action{};
  action.sa_sigaction = on_signal;
  // SA_ONSTACK runs the handler on the alternate stack, SA_SIGINFO supplies the fault address, and
  // SA_RESETHAND restores the default action, so a second fault ends the process instead of
  // reentering the handler.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace ppc
