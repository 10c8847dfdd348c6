/* Output for freestanding PowerPC programs: text and numbers through the write call. */
#ifndef VARNOK_SAMPLE_PRINT_H
#define VARNOK_SAMPLE_PRINT_H

int sys_write(int fd, const void* buffer, unsigned length);
void sys_exit(int code) __attribute__((noreturn));

void print(const char* text);
void print_uint(unsigned value);
void print_int(int value);
void print_hex(unsigned value);
/* value with `decimals` digits after the point, rounded toward zero (|value| < 2^31 / 10^decimals) */
void print_fixed(double value, int decimals);

void* memset(void* dst, int c, unsigned long n);
void* memcpy(void* dst, const void* src, unsigned long n);

#endif
