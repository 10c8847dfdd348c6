/* Calls: recursion, mutual recursion, function pointers called through CTR, callbacks
 * in tables, many arguments, structures by value, variable arguments. */
#include "print.h"

typedef int (*binary_fn)(int, int);

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static int maxi(int a, int b) { return a > b ? a : b; }
/* g_selector is volatile, so which function runs is known only at run time and the call goes
   through a pointer. */
static binary_fn g_ops[] = {add, sub, mul, maxi};
static volatile int g_selector = 3;

/* fib(24) = 46368; main also returns fib(10) = 55 as its exit code. */
__attribute__((noinline)) int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

/* ackermann(2, n) = 2n + 3, so ackermann(2, 3) = 9. */
__attribute__((noinline)) int ackermann(int m, int n) {
  if (m == 0) return n + 1;
  if (n == 0) return ackermann(m - 1, 1);
  return ackermann(m - 1, ackermann(m, n - 1));
}

/* Mutual tail calls, each a branch to the other function: three million of them must not
 * take three million host stack frames. */
int is_odd(unsigned n);
/* is_even(1001) = 0 and is_odd(3000001) = 1 after that many alternating calls. */
__attribute__((noinline)) int is_even(unsigned n) { return n == 0 ? 1 : is_odd(n - 1); }
__attribute__((noinline)) int is_odd(unsigned n) { return n == 0 ? 0 : is_even(n - 1); }

__attribute__((noinline)) int fold(binary_fn f, const int* v, int n, int start) {
  for (int i = 0; i < n; ++i) start = f(start, v[i]);
  return start;
}

struct Point { int x, y, z; double w; };

/* With k = 3 from main: x = 1 + 10·3 = 31, y = 2 - 20 = -18, z = 3 ^ 30 = 29, w = 0.5·4 + 3 = 5.0. */
__attribute__((noinline)) struct Point combine(struct Point a, struct Point b, int k) {
  struct Point r = {a.x + b.x * k, a.y - b.y, a.z ^ b.z, a.w * b.w + k};
  return r;
}

/* Eleven int arguments, more than the eight the PowerPC SysV ABI passes in registers, so three go
   on the stack; with k = 3 the result is 418. */
__attribute__((noinline)) int many(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k;
}

__attribute__((noinline)) int sum_varargs(int count, ...) {
  __builtin_va_list ap;
  __builtin_va_start(ap, count);
  int total = 0;
  /* For (5, 1, 2, 3, 4, 3, 2.5): total goes 1, 5, 18, 58, 177, then + 250 for the double gives
     427. */
  for (int i = 0; i < count; ++i) total = total * 3 + __builtin_va_arg(ap, int);
  /* A caller must pass a double after the count ints. */
  const double d = __builtin_va_arg(ap, double);
  __builtin_va_end(ap);
  return total + (int)(d * 100.0);
}

/* A recursion deep enough to need a real stack, holding values across calls. */
__attribute__((noinline)) unsigned depth(unsigned n, unsigned acc) {
  /* 5000 nested calls, each keeping keep live across its recursive call. */
  if (n == 0) return acc;
  const unsigned keep = acc * 2654435761u + n;
  const unsigned below = depth(n - 1, keep >> 3);
  return below ^ keep;
}

int main(void) {
  print("fib(24) = ");
  print_int(fib(24));
  print("\nackermann(2, 3) = ");
  print_int(ackermann(2, 3));
  print("\neven(1001) = ");
  print_int(is_even(1001));
  print("\nodd(3000001) = ");
  print_int(is_odd(3000001));
  static const int values[] = {3, -7, 11, 2, 5, -1};
  for (int i = 0; i < 4; ++i) {
    print("\nfold ");
    print_int(i);
    print(" = ");
    /* (i + 3) & 3 picks maxi, add, sub, mul; from start 1 over the values: 11, 14, -12 and 2310. */
    print_int(fold(g_ops[(i + g_selector) & 3], values, 6, 1));
  }
  struct Point a = {1, 2, 3, 0.5}, b = {10, 20, 30, 4.0};
  const struct Point c = combine(a, b, g_selector);
  print("\ncombine = ");
  print_int(c.x);
  print(" ");
  print_int(c.y);
  print(" ");
  print_int(c.z);
  print(" ");
  print_fixed(c.w, 3);
  print("\nmany = ");
  print_int(many(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, g_selector));
  print("\nvarargs = ");
  print_int(sum_varargs(5, 1, 2, 3, 4, g_selector, 2.5));
  print("\ndepth = ");
  print_hex(depth(5000, 1));
  print("\n");
  return fib(10) & 0xFF;
}
