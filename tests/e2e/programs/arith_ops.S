# XER carry and overflow through record forms, and CR logic, read back with mfcr/mfxer.
        .section .text

# unsigned xer_mix(unsigned a, unsigned b)
        .globl  xer_mix
        .type   xer_mix, @function
xer_mix:
        li      0, 0
        mtxer   0               # clear SO, OV, CA
        addco.  5, 3, 4         # carry and overflow of a + b
        mfcr    6
        mfxer   7
        subfeo. 8, 4, 3         # a - b - !CA, with overflow
        mfcr    9
        mfxer   10
        addme   11, 3
        addze   12, 4
        subfze  5, 5
        srawi   0, 3, 7         # carry out of an arithmetic shift
        mfxer   3
        mcrxr   2               # XER into CR2, XER cleared
        mfcr    4
        xor     3, 3, 4
        xor     3, 3, 6
        xor     3, 3, 7
        add     3, 3, 8
        xor     3, 3, 9
        add     3, 3, 10
        xor     3, 3, 11
        add     3, 3, 12
        xor     3, 3, 5
        xor     3, 3, 0
        blr
        .size   xer_mix, . - xer_mix

# unsigned cr_logic(int a, int b): compares into several fields, combined with CR ops
        .globl  cr_logic
        .type   cr_logic, @function
cr_logic:
        cmpw    1, 3, 4
        cmplw   5, 3, 4
        cmpwi   6, 3, 0
        crand   0, 4, 20        # cr1.lt & cr5.lt
        cror    1, 5, 22        # cr1.gt | cr5.eq
        crxor   2, 6, 26        # cr1.eq ^ cr6.eq
        crnor   3, 24, 25
        crandc  28, 4, 21
        creqv   29, 5, 20
        crnand  30, 6, 24
        crorc   31, 25, 26
        mcrf    3, 1
        mfcr    3
        li      4, 1
        bc      12, 0, 1f       # branch on cr0.lt
        li      4, 2
1:      bc      4, 29, 2f       # branch on !cr7.gt
        addi    4, 4, 4
2:      add     3, 3, 4
        blr
        .size   cr_logic, . - cr_logic

        .section .note.GNU-stack, "", @progbits
