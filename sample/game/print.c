/*
 * Formats text and numbers for the sample program without a C library, writing each piece to
 * descriptor 1 through sys_write. Numbers are built in small local buffers, digits filled from the
 * right. memset and memcpy are defined here unless VARNOK_HOSTED is set.
 */
#include "print.h"

static unsigned length_of(const char* s) {
  unsigned n = 0;
  while (s[n]) ++n;
  return n;
}

void print(const char* text) { sys_write(1, text, length_of(text)); }

void print_uint(unsigned value) {
  char digits[11];
  int n = sizeof digits;
  /* do-while makes 0 print "0"; the 11 bytes hold the ten digits of 4294967295. */
  do digits[--n] = (char)('0' + value % 10); while (value /= 10);
  sys_write(1, digits + n, sizeof digits - n);
}

void print_int(int value) {
  if (value < 0) {
    print("-");
    /* Negating in unsigned arithmetic avoids signed overflow, so INT_MIN prints as 2147483648. */
    print_uint(0u - (unsigned)value);
  } else {
    print_uint((unsigned)value);
  }
}

void print_hex(unsigned value) {
  char digits[10] = {'0', 'x'};
  /* Always eight digits, most significant first: 255 prints "0x000000ff". */
  for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789abcdef"[(value >> (28 - 4 * i)) & 15];
  sys_write(1, digits, sizeof digits);
}

void print_fixed(double value, int decimals) {
  if (value < 0) {
    print("-");
    value = -value;
  }
  int scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const int whole = (int)value;
  /* Truncates: sqrt(2) at 9 decimals gives whole 1 and fraction 414213562. */
  const int fraction = (int)((value - whole) * scale);
  print_int(whole);
  print(".");
  char digits[10];
  /* Filled from the right with the given number of digits, so leading zeros stay: a fraction of 5
     at 2 decimals prints "05". */
  for (int i = decimals - 1, f = fraction; i >= 0; --i, f /= 10) digits[i] = (char)('0' + f % 10);
  sys_write(1, digits, (unsigned)decimals);
}

/* The compiler may call these for block copies and clears even without a C library.
 * (A host build of a program, which has the C library, leaves them out.) */
#ifndef VARNOK_HOSTED
void* memset(void* dst, int c, unsigned long n) {
  unsigned char* d = dst;
  while (n--) *d++ = (unsigned char)c;
  return dst;
}

void* memcpy(void* dst, const void* src, unsigned long n) {
  unsigned char* d = dst;
  const unsigned char* s = src;
  while (n--) *d++ = *s++;
  return dst;
}
#endif
