# Jump tables of absolute addresses: lis/addi/slwi/lwzx/mtctr/bctr.
        .section .text

# int dispatch(int op, int a, int b): six cases; other ops give -1
        .globl  dispatch
        .type   dispatch, @function
dispatch:
        cmplwi  3, 5
        bgt     .Ldefault
        lis     9, .Ltable@ha
        addi    9, 9, .Ltable@l
        slwi    10, 3, 2
        lwzx    10, 9, 10
        mtctr   10
        bctr
.Lcase0:
        add     3, 4, 5
        blr
.Lcase1:
        subf    3, 5, 4
        blr
.Lcase2:
        mullw   3, 4, 5
        blr
.Lcase3:
        slw     3, 4, 5
        b       .Lmask
.Lcase4:
        sraw    3, 4, 5
        b       .Lmask
.Lcase5:
        xor     3, 4, 5
        not     3, 3
.Lmask:
        rlwinm  3, 3, 0, 8, 31
        blr
.Ldefault:
        li      3, -1
        blr
        .size   dispatch, . - dispatch

# int interpret(const unsigned char* code, int input): a stack machine on r20..; the
# cases branch back to the fetch loop.  0 halt, 1 push imm, 2 push input, 3 mul, 4 dup,
# 5 add, 6 swap-sub, 7 dec
        .globl  interpret
        .type   interpret, @function
interpret:
        stwu    1, -64(1)
        addi    11, 1, 8        # operand stack pointer (grows up)
        mr      12, 4
        lis     8, .Lops@ha
        addi    8, 8, .Lops@l
.Lfetch:
        lbz     10, 0(3)
        addi    3, 3, 1
        slwi    10, 10, 2
        lwzx    10, 8, 10
        mtctr   10
        bctr
.Lop_halt:
        lwz     3, -4(11)
        addi    1, 1, 64
        blr
.Lop_push:
        lbz     10, 0(3)
        addi    3, 3, 1
        stw     10, 0(11)
        addi    11, 11, 4
        b       .Lfetch
.Lop_input:
        stw     12, 0(11)
        addi    11, 11, 4
        b       .Lfetch
.Lop_mul:
        lwzu    9, -4(11)
        lwz     10, -4(11)
        mullw   10, 10, 9
        stw     10, -4(11)
        b       .Lfetch
.Lop_dup:
        lwz     10, -4(11)
        stw     10, 0(11)
        addi    11, 11, 4
        b       .Lfetch
.Lop_add:
        lwzu    9, -4(11)
        lwz     10, -4(11)
        add     10, 10, 9
        stw     10, -4(11)
        b       .Lfetch
.Lop_sub:
        lwzu    9, -4(11)
        lwz     10, -4(11)
        subf    10, 10, 9
        stw     10, -4(11)
        b       .Lfetch
.Lop_dec:
        lwz     10, -4(11)
        addi    10, 10, -1
        stw     10, -4(11)
        b       .Lfetch
        .size   interpret, . - interpret

        .section .rodata
        .align  2
.Ltable:
        .long   .Lcase0, .Lcase1, .Lcase2, .Lcase3, .Lcase4, .Lcase5
.Lops:
        .long   .Lop_halt, .Lop_push, .Lop_input, .Lop_mul, .Lop_dup, .Lop_add, .Lop_sub, .Lop_dec

        .section .note.GNU-stack, "", @progbits
