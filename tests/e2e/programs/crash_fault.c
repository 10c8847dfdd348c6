/* Writes to an address where the console has no memory. */
#include "print.h"

int main(void) {
  print("before the fault\n");
  *(volatile unsigned*)0x12345678 = 1;
  print("after the fault\n");
  return 0;
}
