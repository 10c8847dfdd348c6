/* A small freestanding program for the disassembler tests: integer, 64-bit, floating-point,
   bit-field, string, recursion and indirect-call code, with system calls through sc. */

#include <stdarg.h>

/* A freestanding entry point runs a fixed chain of integer, 64-bit, floating-point, bit-field,
   variadic, switch, recursive and indirect-call computations. It folds each result into one u32
   accumulator and prints that value in decimal and hexadecimal through sc system call 4. It then
   makes system call 1 with the accumulator's low seven bits. Because the divisors and function
   table are volatile, they are read at run time, so the divisions and the indirect call remain in
   the code. */
typedef unsigned int u32;
typedef unsigned long long u64;

/* The call number goes in r0, arguments in r3 to r5, and the result comes back in r3. All four are
   read-write operands because sc may change them. The memory clobber makes strings be stored
   before the call. */
static long sys3(long n, long a, long b, long c) {
  register long r0 __asm__("r0") = n;
  register long r3 __asm__("r3") = a;
  register long r4 __asm__("r4") = b;
  register long r5 __asm__("r5") = c;
  __asm__ volatile("sc" : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5) : : "memory", "cr0");
  return r3;
}

static u32 length(const char* s) {
  u32 n = 0;
  while (s[n]) ++n;
  return n;
}

static void print(const char* s) { sys3(4, 1, (long)s, (long)length(s)); }

/* Fills backwards from end, writing the terminator first, and returns the first digit. The
   do-while gives "0" for v = 0; 255 in base 16 gives "ff". */
static char* utoa(u32 v, char* end, u32 base) {
  *--end = 0;
  do {
    u32 digit = v % base;
    *--end = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
    v /= base;
  } while (v);
  return end;
}

/* A zero divisor yields 0 instead of a division. */
static int sdiv(int a, int b) { return b ? a / b : 0; }

static u64 mul64(u64 a, u64 b) { return a * b + (a >> 7) - (b << 3); }

/* Returns the high 32 bits of the signed 64-bit product. */
static long long smul_high(int a, int b) { return ((long long)a * b) >> 32; }

struct Packed {
  u32 a : 3, b : 7, c : 12, d : 10;
};

/* Bit-field stores truncate. For x = 9: a = 1, b = 0, c = 27, d = 9 ^ 0x155 = 348, so the result
   is 1 + 0 + 81 + 1740 = 1822. */
static u32 pack(u32 x) {
  struct Packed p;
  p.a = x;
  p.b = x >> 5;
  p.c = x * 3;
  p.d = x ^ 0x155;
  return p.a + p.b * 2 + p.c * 3 + p.d * 5;
}

static u32 bits(u32 x) {
  /* OR-ing in 1 keeps __builtin_clz off zero, where its result is undefined. */
  return (u32)__builtin_clz(x | 1) + (x << 5) + (x >> 27) + ((x >> 3) & 0x3F) +
         __builtin_bswap32(x);
}

/* Only the low byte of v[i + 1] counts, sign-extended. With the halves below and i = 1, the result
   is 300 + 7 = 307. */
static short half(const short* v, int i) { return (short)(v[i] + (signed char)v[i + 1]); }

static double poly(double x) {
  double r = 0;
  /* Horner evaluation with coefficients 0, 0.5, 1, ..., 2.5 from the highest power down. */
  for (int i = 0; i < 6; ++i) r = r * x + (double)i * 0.5;
  return r;
}

static float fmix(float a, float b) { return a * b + a - b / (a + 1.0f); }

static int sum(int count, ...) {
  va_list args;
  va_start(args, count);
  int total = 0;
  for (int i = 0; i < count; ++i) total += va_arg(args, int);
  va_end(args);
  return total;
}

static volatile int divisor = -7;
static volatile u32 udivisor = 10;

static int to_int(double d) { return (int)d; }

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

typedef int (*unary)(int);
static int twice(int v) { return v * 2; }
static int negate(int v) { return -v; }
/* Indexed by acc & 1 in _start, so which function is called depends on the running value. */
static unary volatile kUnary[2] = {twice, negate};

static u32 classify(u32 v) {
  switch (v & 7) {
    case 0: return v + 11;
    case 1: return v * 13;
    case 2: return v - 17;
    case 3: return v ^ 19;
    case 4: return v | 23;
    case 5: return v & 29;
    default: return v >> 1;
  }
}

static void copy_words(u32* dst, const u32* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i] + (u32)i;
}

static int compare(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }

static int unsigned_compare(u32 a, u32 b) { return a < b ? -1 : a > b; }

volatile u32 sink;
volatile double dsink;

void _start(void) {
  char buffer[16];
  static u32 words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u32 out[8];
  short halves[4] = {-3, 300, 7, -128};

  copy_words(out, words, 8);
  u32 acc = 0;
  for (u32 i = 0; i < 8; ++i) acc += classify(out[i]) + pack(out[i]) + bits(out[i]);
  acc += (u32)sum(3, (int)acc, 5, -9) + (u32)sdiv((int)acc, divisor) + acc / udivisor + acc % udivisor;
  acc += (u32)sdiv((int)acc, -7) + (u32)half(halves, 1);
  acc += (u32)mul64(acc, 0x123456789ull) + (u32)smul_high((int)acc, -99);
  acc += (u32)kUnary[acc & 1]((int)acc) + (u32)fib(10);
  acc += (u32)compare(acc, -5) + (u32)unsigned_compare(acc, 77);
  double d = poly((double)(acc & 0xFF) / 64.0);
  float f = fmix((float)d, 2.5f);
  acc += (u32)to_int(d) + (u32)to_int(f);
  dsink = d;
  sink = acc;

  print("result ");
  /* Both calls share buffer; each print finishes before the next utoa overwrites it. */
  print(utoa(acc, buffer + sizeof buffer, 10));
  print(" ");
  print(utoa(acc, buffer + sizeof buffer, 16));
  print("\n");
  sys3(1, (long)(acc & 0x7F), 0, 0);
  /* _start has no caller to return to, so control stays here if the final system call returns. */
  for (;;) {
  }
}
