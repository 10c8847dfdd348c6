/* CRC-32 over an 8 MiB buffer, eight passes, table-driven byte at a time. */
#include "print.h"

#define SIZE (8u << 20)
static unsigned char g_buffer[SIZE];
static unsigned g_table[256];

int main(void) {
  for (unsigned n = 0; n < 256; ++n) {
    unsigned c = n;
    /* Each entry runs byte n through eight one-bit steps, XOR-ing in the reflected polynomial
       whenever the low bit is set, so the main loop can then consume a whole byte with one lookup. */
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    g_table[n] = c;
  }
  unsigned seed = 12345;
  for (unsigned i = 0; i < SIZE; ++i) {
    seed = seed * 1664525u + 1013904223u;
    g_buffer[i] = (unsigned char)(seed >> 24);
  }
  unsigned total = 0;
  for (int pass = 0; pass < 8; ++pass) {
    /* Each pass starts from a different value, so the eight passes give eight different CRCs, and
       total folds them in order. */
    unsigned c = 0xFFFFFFFFu ^ (unsigned)pass;
    for (unsigned i = 0; i < SIZE; ++i) c = g_table[(c ^ g_buffer[i]) & 0xFF] ^ (c >> 8);
    total = total * 31 + c;
  }
  print("crc ");
  print_hex(total);
  print("\n");
  return 0;
}
