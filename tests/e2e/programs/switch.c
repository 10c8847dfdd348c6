/* Computed jumps through absolute jump tables (switch_ops.S): a dispatcher whose cases
 * return, and a small bytecode interpreter whose cases loop back. */
#include "print.h"

int dispatch(int op, int a, int b);                     /* switch_ops.S */
int interpret(const unsigned char* code, int input);    /* switch_ops.S */

static volatile int g_inputs[] = {0, 1, 7, -3, 100};

int main(void) {
  unsigned h = 0;
  for (int op = 0; op < 9; ++op) {
    print("op ");
    print_int(op);
    print(":");
    for (int i = 0; i < 5; ++i) {
      const int r = dispatch(op, g_inputs[i], g_inputs[(i + 2) % 5]);
      h = h * 31 + (unsigned)r;
      print(" ");
      print_int(r);
    }
    print("\n");
  }
  /* push 3, input, mul, dup, dup, add, sub, dup, add, dec, halt */
  static const unsigned char program[] = {1, 3, 2, 3, 4, 4, 5, 6, 4, 5, 7, 0};
  for (int i = 0; i < 5; ++i) {
    const int r = interpret(program, g_inputs[i]);
    print("interpret(");
    print_int(g_inputs[i]);
    print(") = ");
    print_int(r);
    print("\n");
    h = h * 31 + (unsigned)r;
  }
  print("hash ");
  print_hex(h);
  print("\n");
  return (int)(h % 200);
}
