# Start of the small-data program: r13 is the small-data base (the program sets it up
# itself, as the console's start code does).
        .section .text
        .globl  _start
        .type   _start, @function
_start:
        lis     13, _SDA_BASE_@ha
        addi    13, 13, _SDA_BASE_@l
        stwu    1, -16(1)
        bl      main
        bl      sys_exit
        .size   _start, . - _start

        .globl  sys_write
        .type   sys_write, @function
sys_write:
        li      0, 4
        sc
        bnslr
        neg     3, 3
        blr
        .size   sys_write, . - sys_write

        .globl  sys_exit
        .type   sys_exit, @function
sys_exit:
        li      0, 1
        sc
        trap
        .size   sys_exit, . - sys_exit

        .section .note.GNU-stack, "", @progbits
