/* Stores through a stack pointer that points where the console has no memory: the
 * recompiled store is a plain RAM access, so the host faults inside guest memory. */
#include "print.h"

static volatile unsigned g_bad = 0x12345678u;

int main(void) {
  print("before the fault\n");
  const unsigned bad = g_bad;
  __asm__ volatile("mr 1, %0\n\tstw 0, 0(1)" : : "r"(bad) : "memory");
  print("after the fault\n");
  return 0;
}
