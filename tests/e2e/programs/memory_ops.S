# Multiple-word and string loads and stores.
        .section .text

# unsigned multiple_roundtrip(unsigned* words): loads words[14..31] into r14..r31 with
# lmw, changes them, stores them back with stmw, and returns a checksum.
        .globl  multiple_roundtrip
        .type   multiple_roundtrip, @function
multiple_roundtrip:
        stwu    1, -96(1)
        stmw    14, 16(1)       # keep the caller's r14..r31
        mr      12, 3
        lmw     14, 56(12)      # words[14..31]
        add     14, 14, 31
        xor     31, 31, 15
        addi    20, 20, 1
        stmw    14, 56(12)
        add     3, 14, 20
        add     3, 3, 31
        lmw     14, 16(1)
        addi    1, 1, 96
        blr
        .size   multiple_roundtrip, . - multiple_roundtrip

# unsigned string_copy(unsigned char* dst, const unsigned char* src): moves 13 bytes with
# lswi/stswi, then 22 more with lswx/stswx (byte count in XER); returns the first word
# loaded and the last register's partial word combined.
        .globl  string_copy
        .type   string_copy, @function
string_copy:
        mr      11, 3
        mr      12, 4
        lswi    5, 12, 13       # r5..r8, the last one partly
        stswi   5, 11, 13
        mr      9, 5
        xor     9, 9, 8
        addi    11, 11, 13
        addi    12, 12, 13
        li      0, 22
        mtxer   0
        li      0, 0
        lswx    3, 0, 12        # r3..r8 (22 bytes)
        stswx   3, 0, 11
        xor     3, 9, 8
        blr
        .size   string_copy, . - string_copy

        .section .note.GNU-stack, "", @progbits
