/* Floating point in double and single precision: arithmetic, fused multiply-adds,
 * conversions to and from integers and between the precisions, compares, special
 * values. Results are printed as bits, so every rounding shows. */
#include "print.h"

/* Includes -0.0, a subnormal (1e-310), a value whose products overflow to infinity (1e300) and
   0.1, which is not exact in binary. */
static volatile double g_d[] = {0.0, -0.0, 1.0, -1.5, 3.141592653589793, 1e-310, 1e300, -2.5e-5, 123456789.123, 0.1};
/* 1e-40f is subnormal in float, 3e38f near its maximum, and 16777217.0f is not representable,
   rounding to 16777216. */
static volatile float g_f[] = {0.0f, 1.0f, -3.25f, 1e-40f, 3e38f, 0.333333f, -7e-3f, 16777217.0f};
#define ND (int)(sizeof g_d / sizeof g_d[0])
#define NF (int)(sizeof g_f / sizeof g_f[0])

static unsigned bits_lo(double d) {
  union { double d; unsigned long long u; } v = {d};
  /* XORs the two 32-bit halves so every bit of the double affects the hash. */
  return (unsigned)v.u ^ (unsigned)(v.u >> 32);
}
static unsigned bits_f(float f) {
  union { float f; unsigned u; } v = {f};
  return v.u;
}

static double fused(double a, double b, double c) { return a * b + c; }
static float fused_s(float a, float b, float c) { return a * b - c; }

int main(void) {
  unsigned h = 0;
  for (int i = 0; i < ND; ++i) {
    for (int j = 0; j < ND; ++j) {
      const double a = g_d[i], b = g_d[j];
      h = h * 33 ^ bits_lo(a + b);
      h = h * 33 ^ bits_lo(a - b);
      h = h * 33 ^ bits_lo(a * b);
      /* b != 0.0 is false for -0.0 too, so both zeros skip the division. */
      if (b != 0.0) h = h * 33 ^ bits_lo(a / b);
      h = h * 33 ^ bits_lo(fused(a, b, 0.25));
      h = h * 33 ^ bits_lo(-fused(a, b, -a));
      /* One bit per outcome of less, equal and greater. */
      h = h * 33 ^ (unsigned)((a < b) | (a == b) << 1 | (a > b) << 2);
      h = h * 33 ^ bits_f((float)(a * b));
    }
    print("double row ");
    print_int(i);
    print(": ");
    print_hex(h);
    print("\n");
  }
  for (int i = 0; i < NF; ++i) {
    for (int j = 0; j < NF; ++j) {
      const float a = g_f[i], b = g_f[j];
      h = h * 33 ^ bits_f(a + b);
      h = h * 33 ^ bits_f(a - b);
      h = h * 33 ^ bits_f(a * b);
      if (b != 0.0f) h = h * 33 ^ bits_f(a / b);
      h = h * 33 ^ bits_f(fused_s(a, b, 0.5f));
      h = h * 33 ^ bits_lo((double)a * (double)b);
    }
    print("single row ");
    print_int(i);
    print(": ");
    print_hex(h);
    print("\n");
  }
  int ints = 0;
  for (int i = 0; i < ND; ++i) {
    const double d = g_d[i];
    /* Only values inside ±2e9 are converted to int, the range where the conversion is defined. */
    if (d > -2e9 && d < 2e9) ints = ints * 7 + (int)d + (int)(d * 1000.0);
    ints ^= (int)(float)(d * 0.5f);
  }
  for (int k = -5; k < 60; k += 7) {
    const double d = (double)k / 4.0;
    ints = ints * 3 + (int)(d * d) + (int)((float)k * 1.25f);
  }
  print("conversions: ");
  print_int(ints);
  print("\n");
  double x = 1.0;
  float y = 1.0f;
  /* 200 steps accumulate rounding, printed both as fixed decimals and as raw bits. */
  for (int k = 0; k < 200; ++k) {
    x = x * 1.0001 + 1e-3 / (k + 1);
    y = y * 0.999f + 1.0f / (float)(k + 2);
  }
  print("series: ");
  print_fixed(x, 9);
  print(" ");
  print_fixed(y, 6);
  print(" ");
  print_hex(bits_lo(x));
  print(" ");
  print_hex(bits_f(y));
  print("\n");
  /* Fixed exit code 5, compared with qemu's like the output. */
  return 5;
}
