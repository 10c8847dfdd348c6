/* The sample game: a few computations whose results a user can check by hand or
 * against the same program under qemu-ppc. */
#include "print.h"

static unsigned g_seed = 20240601u;

static unsigned next_random(void) {
  g_seed = g_seed * 1664525u + 1013904223u;
  return g_seed >> 8;
}

/* CRC-32 (the common reflected polynomial) with a table built at run time. */
static unsigned crc_table[256];

static void make_crc_table(void) {
  for (unsigned n = 0; n < 256; ++n) {
    unsigned c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc_table[n] = c;
  }
}

static unsigned crc32(const unsigned char* data, unsigned size) {
  unsigned c = 0xFFFFFFFFu;
  for (unsigned i = 0; i < size; ++i) c = crc_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

static void insertion_sort(int* v, int n) {
  for (int i = 1; i < n; ++i) {
    const int x = v[i];
    int j = i - 1;
    while (j >= 0 && v[j] > x) {
      v[j + 1] = v[j];
      --j;
    }
    v[j + 1] = x;
  }
}

static double newton_sqrt(double x) {
  double r = x;
  for (int i = 0; i < 30; ++i) r = 0.5 * (r + x / r);
  return r;
}

static unsigned char buffer[4096];

int main(void) {
  print("Varnok sample game\n");

  static const char check[] = "123456789";
  make_crc_table();
  print("crc32(\"123456789\") = ");
  print_hex(crc32((const unsigned char*)check, 9));
  print("\n");
  for (unsigned i = 0; i < sizeof buffer; ++i) buffer[i] = (unsigned char)next_random();
  print("crc32(4096 random bytes) = ");
  print_hex(crc32(buffer, sizeof buffer));
  print("\n");

  int values[12];
  for (int i = 0; i < 12; ++i) values[i] = (int)(next_random() % 2001) - 1000;
  insertion_sort(values, 12);
  print("sorted:");
  for (int i = 0; i < 12; ++i) {
    print(" ");
    print_int(values[i]);
  }
  print("\n");

  print("sqrt(2) = ");
  print_fixed(newton_sqrt(2.0), 9);
  print("\n");
  float harmonic = 0.0f;
  for (int k = 1; k <= 1000; ++k) harmonic += 1.0f / (float)k;
  print("sum of 1/k for k = 1..1000 (single precision) = ");
  print_fixed(harmonic, 6);
  print("\n");

  /* 0 only when the well-known check value came out right */
  return crc32((const unsigned char*)check, 9) == 0xCBF43926u ? 0 : 1;
}
