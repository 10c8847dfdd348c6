# Program start and the two Linux system calls the game makes. Nothing is set up that
# qemu-ppc's user mode does not provide: r1 already points at a usable stack.
        .section .text
        .globl  _start
        .type   _start, @function
_start:
        stwu    1, -16(1)
        bl      main
        bl      sys_exit        # exit(main's result)
        .size   _start, . - _start

# int sys_write(int fd, const void* buffer, unsigned length)
        .globl  sys_write
        .type   sys_write, @function
sys_write:
        li      0, 4
        sc
        bnslr                   # no error: r3 holds the count
        neg     3, 3            # error: r3 holds the error number
        blr
        .size   sys_write, . - sys_write

# void sys_exit(int code)
        .globl  sys_exit
        .type   sys_exit, @function
sys_exit:
        li      0, 1
        sc
        trap
        .size   sys_exit, . - sys_exit

        .section .note.GNU-stack, "", @progbits
