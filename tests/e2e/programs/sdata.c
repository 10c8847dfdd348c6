/* Small data reached through r13 (built with -msdata=sysv -G 8): counters, a short
 * table and a double in the small-data area, updated from several functions. */
#include "print.h"

int g_counter = 5;
short g_shorts[4] = {1, -2, 3, -4};
double g_scale = 1.5;
static unsigned g_state;
unsigned char g_flag;

__attribute__((noinline)) void step(int k) {
  g_counter += k;
  g_shorts[k & 3] = (short)(g_shorts[k & 3] * 3 + k);
  g_state = g_state * 1103515245u + 12345u + (unsigned)g_counter;
  g_scale = g_scale * 1.25 - 0.5;
  g_flag ^= (unsigned char)k;
}

int main(void) {
  for (int k = 0; k < 20; ++k) step(k);
  print("counter ");
  print_int(g_counter);
  print("\nshorts");
  for (int i = 0; i < 4; ++i) {
    print(" ");
    print_int(g_shorts[i]);
  }
  print("\nstate ");
  print_hex(g_state);
  print("\nscale ");
  print_fixed(g_scale, 4);
  print("\nflag ");
  print_int(g_flag);
  print("\n");
  return g_counter & 0x3F;
}
