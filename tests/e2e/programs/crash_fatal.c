/* Calls through a pointer to an address where no function starts. */
#include "print.h"

typedef void (*function)(void);
static volatile unsigned g_target = 0x80000100u;

int main(void) {
  print("before the call\n");
  ((function)g_target)();
  print("after the call\n");
  return 0;
}
