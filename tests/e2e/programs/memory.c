/* Loads and stores of every width, signed and unsigned, with update forms in loops,
 * byte-reversed accesses, unaligned words, struct copies, and the multiple and string
 * forms (memory_ops.S). */
#include "print.h"

/* Fields of every scalar width and signedness, so copying a whole Record moves bytes, halfwords,
   words, doublewords and both float sizes in one go. */
struct Record {
  unsigned char b;
  signed char sb;
  unsigned short h;
  short sh;
  unsigned w;
  unsigned long long d;
  float f;
  double x;
};

static struct Record g_records[8];
static unsigned char g_bytes[64];

unsigned multiple_roundtrip(unsigned* words); /* memory_ops.S */
unsigned string_copy(unsigned char* dst, const unsigned char* src); /* memory_ops.S */

static unsigned load_le(const unsigned* p) { return __builtin_bswap32(*p); }
static void store_le(unsigned* p, unsigned v) { *p = __builtin_bswap32(v); }
static unsigned short load_le16(const unsigned short* p) { return __builtin_bswap16(*p); }

int main(void) {
  for (int i = 0; i < 8; ++i) {
    struct Record* r = &g_records[i];
    r->b = (unsigned char)(200 + i);
    r->sb = (signed char)(-100 - i * 3);
    r->h = (unsigned short)(60000 + i);
    r->sh = (short)(-30000 + i * 7);
    r->w = 0x89ABCDEFu * (unsigned)(i + 1);
    r->d = 0x0123456789ABCDEFull * (unsigned)(i + 3);
    r->f = (float)i * 0.75f - 2.0f;
    r->x = (double)i / 3.0;
  }
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) {
    /* Reads the mirrored record while the loop XORs w in place. From i = 4 on, the copy's w
       already holds the value changed at step 7 - i, so the sum depends on this order. */
    const struct Record copy = g_records[7 - i];
    g_records[i].w ^= copy.w;
    sum = sum * 31 + copy.b + (unsigned)copy.sb + copy.h + (unsigned)copy.sh + copy.w + (unsigned)copy.d +
          (unsigned)(copy.d >> 32) + (unsigned)(int)(copy.f * 8.0f) + (unsigned)(int)(copy.x * 1000.0);
  }
  print("records: ");
  print_hex(sum);
  print("\n");

  /* Values wrap to a byte, e.g. i = 7 gives 270, stored as 14. */
  for (int i = 0; i < 64; ++i) g_bytes[i] = (unsigned char)(i * 37 + 11);
  unsigned le = 0;
  /* The casts step by element size: word i reads bytes 4i..4i+3 and halfword i reads bytes
     2i..2i+1. i stops at 14, so the last word ends at byte 59, inside the 64-byte array. */
  for (int i = 0; i < 15; ++i) le ^= load_le((const unsigned*)g_bytes + i) + load_le16((const unsigned short*)g_bytes + i);
  /* Word 3 covers bytes 12..15, which the plain load below reads back without swapping. */
  store_le((unsigned*)g_bytes + 3, 0xA1B2C3D4u);
  print("byte-reversed: ");
  print_hex(le);
  print(" ");
  print_hex(*(unsigned*)(g_bytes + 12));
  print("\n");

  unsigned unaligned = 0;
  /* Offsets 1, 4, ..., 37 are mostly not multiples of four; the last copy reads bytes 37..40. */
  for (int i = 1; i < 40; i += 3) {
    unsigned v;
    __builtin_memcpy(&v, g_bytes + i, 4);
    unaligned = unaligned * 3 + v;
  }
  print("unaligned: ");
  print_hex(unaligned);
  print("\n");

  unsigned words[32];
  /* Each byte of word i holds i, e.g. word 5 is 0x05050505. */
  for (int i = 0; i < 32; ++i) words[i] = (unsigned)i * 0x01010101u;
  print("multiple: ");
  print_hex(multiple_roundtrip(words));
  print(" ");
  print_hex(words[31] ^ words[14]);
  print("\n");

  static const unsigned char text[] = "string forms move bytes 0123456789";
  unsigned char out[40];
  memset(out, '.', sizeof out);
  const unsigned moved = string_copy(out, text);
  /* Terminates the 40-byte buffer so print stops inside it, whatever string_copy wrote. */
  out[39] = 0;
  print("string: ");
  print((const char*)out);
  print(" ");
  print_hex(moved);
  print("\n");
  return 17;
}
