/* Integer arithmetic: 64-bit carries, signed and unsigned division, overflow checks,
 * shifts and rotates, bit fields, compares and condition-register logic. */
#include "print.h"

typedef unsigned long long u64;
typedef long long s64;

/* Values the optimiser cannot see through. */
static volatile unsigned g_values[] = {0, 1, 2, 3, 7, 31, 32, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x12345678, 0xDEADBEEF, 1000003};
/* 13 values, so the nested loops in main run 169 pairs. */
#define COUNT (int)(sizeof g_values / sizeof g_values[0])

unsigned xer_mix(unsigned a, unsigned b); /* arith_ops.S */
unsigned cr_logic(int a, int b);          /* arith_ops.S */

/* Masking both shift counts keeps them below 32; for n = 0 both shifts are by 0 and v comes back
   unchanged. */
static unsigned rotl(unsigned v, unsigned n) { return (v << (n & 31)) | (v >> ((32 - n) & 31)); }

int main(void) {
  unsigned hash = 0;
  for (int i = 0; i < COUNT; ++i) {
    for (int j = 0; j < COUNT; ++j) {
      const unsigned a = g_values[i], b = g_values[j];
      const int sa = (int)a, sb = (int)b;
      const u64 wide = (u64)a * b + ((u64)b << 32) - a;
      const s64 swide = (s64)sa * sb - (s64)sb;
      unsigned r = (unsigned)wide ^ (unsigned)(wide >> 32) ^ (unsigned)swide ^ (unsigned)(swide >> 32);
      /* Divisions are skipped when they are undefined in C: a zero divisor, and INT_MIN divided by
         -1. */
      if (b) r ^= a / b + a % b;
      if (sb && !(sa == (int)0x80000000 && sb == -1)) r ^= (unsigned)(sa / sb) * 3 + (unsigned)(sa % sb);
      if (b) r ^= (unsigned)(wide / b) ^ (unsigned)(wide % (b | 1));
      int overflow = 0;
      int sum;
      /* Each overflow flag gets its own bit (1 add, 2 subtract, 4 multiply). */
      overflow += __builtin_add_overflow(sa, sb, &sum);
      overflow += __builtin_sub_overflow(sa, sb, &sum) * 2;
      overflow += __builtin_mul_overflow(sa, sb, &sum) * 4;
      r ^= (unsigned)overflow << 8;
      r ^= (a << (b & 31)) ^ (a >> (b & 31)) ^ (unsigned)(sa >> (b & 31)) ^ rotl(a, b);
      r ^= (unsigned)__builtin_clz(a | 1) << 16;
      r ^= ((a >> 3) & 0x1F) | ((b & 0xFF) << 11);
      r ^= (sa < sb) | (a < b) << 1 | (sa == sb) << 2 | (sa >= sb) << 3 | (a > b) << 4;
      r ^= (unsigned)(signed char)a + (unsigned)(short)b;
      r ^= xer_mix(a, b) * 7 + cr_logic(sa, sb);
      /* Each pair's value is rotated into the hash, printed after every row, so the first
         differing row locates a mismatch. */
      hash = rotl(hash, 5) ^ r;
    }
    print("row ");
    print_int(i);
    print(": ");
    print_hex(hash);
    print("\n");
  }
  /* The low seven bits with bit 0 set: the exit code lies in 1..127 and is never 0. */
  return (int)(hash & 0x7F) | 1;
}
