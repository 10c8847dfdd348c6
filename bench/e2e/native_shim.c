/* The guest programs' system calls on the host, for their natively compiled versions. */
#include <unistd.h>

int sys_write(int fd, const void* buffer, unsigned length) { return (int)write(fd, buffer, length); }
void sys_exit(int code) { _exit(code); }
