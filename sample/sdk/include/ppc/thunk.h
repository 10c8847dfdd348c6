// Calls from inside one inline-assembly statement to a rare path in C++, for the ops whose
// rare path would otherwise be a branch and a call the compiler sees: each costs compile
// time in every later pass, for every guest instruction, and a call ends the compiler's
// knowledge of the guest registers kept in host registers. The statement tests its
// condition, writes the rare path's operands to a frame on the stack below the red zone
// and calls a thunk that keeps every register the call could change; the C++ function
// receives the frame and leaves its results there.
#pragma once

#include "ppc/types.h"

#if defined(__x86_64__)
// The thunk's name carries the instruction set it saves registers for: the vector
// registers at their full width, and the mask registers.
#if defined(__AVX512F__)
#define PPC_THUNK_ISA "avx512"
#if defined(__AVX512BW__)
#define PPC_THUNK_MASK_MOVE "kmovq"
#else
#define PPC_THUNK_MASK_MOVE "kmovw"
#endif
#define PPC_THUNK_SAVE_AREA "2112"
#define PPC_THUNK_SAVE                                                                                        \
  ".irp i,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n"         \
  "vmovdqu64 %zmm\\i, \\i*64(%rsp)\n.endr\n"                                                                \
  ".irp i,0,1,2,3,4,5,6,7\n" PPC_THUNK_MASK_MOVE " %k\\i, 2048+\\i*8(%rsp)\n.endr\n"
#define PPC_THUNK_LOAD                                                                                        \
  ".irp i,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n"         \
  "vmovdqu64 \\i*64(%rsp), %zmm\\i\n.endr\n"                                                                \
  ".irp i,0,1,2,3,4,5,6,7\n" PPC_THUNK_MASK_MOVE " 2048+\\i*8(%rsp), %k\\i\n.endr\n"
#elif defined(__AVX__)
#define PPC_THUNK_ISA "avx"
#define PPC_THUNK_SAVE_AREA "512"
#define PPC_THUNK_SAVE ".irp i,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\nvmovdqu %ymm\\i, \\i*32(%rsp)\n.endr\n"
#define PPC_THUNK_LOAD ".irp i,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\nvmovdqu \\i*32(%rsp), %ymm\\i\n.endr\n"
#else
#define PPC_THUNK_ISA "sse"
#define PPC_THUNK_SAVE_AREA "256"
#define PPC_THUNK_SAVE ".irp i,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\nmovdqu %xmm\\i, \\i*16(%rsp)\n.endr\n"
#define PPC_THUNK_LOAD ".irp i,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\nmovdqu \\i*16(%rsp), %xmm\\i\n.endr\n"
#endif

// The assembly of thunk `thunk` (a string literal, the name the statements call), which
// calls the C function `target` with the address of the frame the statement left right
// above the return address. Entered with the stack pointer at any alignment; the nine
// general registers a call may change are pushed below the frame pointer. Each object
// file carries it in a COMDAT group; the linker keeps one.
#define PPC_KEEP_ALL_THUNK(thunk, target)                                      \
  ".pushsection .text." thunk ",\"axG\",@progbits," thunk ",comdat\n"          \
  ".weak " thunk "\n"                                                          \
  ".hidden " thunk "\n"                                                        \
  ".type " thunk ", @function\n" thunk ":\n"                                   \
  ".cfi_startproc\n"                                                          \
  "pushq %rbp\n"                                                              \
  ".cfi_def_cfa_offset 16\n"                                                  \
  ".cfi_offset %rbp, -16\n"                                                   \
  "movq %rsp, %rbp\n"                                                         \
  ".cfi_def_cfa_register %rbp\n"                                              \
  ".irp r,rax,rcx,rdx,rsi,rdi,r8,r9,r10,r11\npushq %\\r\n.endr\n"             \
  "andq $-64, %rsp\n"                                                         \
  "subq $" PPC_THUNK_SAVE_AREA ", %rsp\n" PPC_THUNK_SAVE                      \
  "leaq 16(%rbp), %rdi\n"                                                     \
  "call " target "@PLT\n" PPC_THUNK_LOAD                                      \
  "leaq -72(%rbp), %rsp\n"                                                    \
  ".irp r,r11,r10,r9,r8,rdi,rsi,rdx,rcx,rax\npopq %\\r\n.endr\n"              \
  "popq %rbp\n"                                                               \
  ".cfi_def_cfa %rsp, 8\n"                                                    \
  "ret\n"                                                                     \
  ".cfi_endproc\n"                                                            \
  ".size " thunk ", .-" thunk "\n"                                             \
  ".popsection\n"
#endif
