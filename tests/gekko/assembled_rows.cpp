/*
 * Holds a table of instruction rows, each pairing an opcode with one assembler line and the
 * operand values that line encodes. The words for the table are assembled once per process.
 * assembled_rows returns a function-local static built on the first call. assembled_words splits
 * the rows by their gekko flag into two sources, assembles each one with the matching instruction
 * set, then interleaves the results back into table order. As a result, word i belongs to row i,
 * and tests rely on that to compare decoded fields with the row's values and disassembly with the
 * row's line.
 */
#include "assembled_rows.h"

namespace gekko_test {

using gekko::Op;

// The returned reference is to a static table whose order is the word order assembled_words
// produces; inserting a row shifts the word index of every later row.
const std::vector<AssembledRow>& assembled_rows() {
  // Values follow the field order of the op's layout, not the order of the text. bc rows end in
  // the a and l suffix flags (bcla gives 1, 1; bcl gives 0, 1). OE-form rows end in OE then Rc, so
  // addco gives 1, 0 and addo. gives 1, 1. Branch targets use '.', so they are displacements from
  // the line itself: .-0x8000 gives -0x8000.
  static const std::vector<AssembledRow> kRows = {
      // Primary opcode alone.
      {Op::twi, "twi 4, r3, -8", {4, 3, -8}},
      {Op::mulli, "mulli r3, r4, -100", {3, 4, -100}},
      {Op::subfic, "subfic r5, r6, 1234", {5, 6, 1234}},
      {Op::cmpli, "cmpli cr2, 0, r7, 0xFFFF", {2, 7, 0xFFFF}},
      {Op::cmpi, "cmpi cr3, 0, r8, -32768", {3, 8, -32768}},
      {Op::addic, "addic r9, r10, 32767", {9, 10, 32767}},
      {Op::addic_rc, "addic. r11, r12, -1", {11, 12, -1}},
      {Op::addi, "addi r3, r1, -16", {3, 1, -16}},
      {Op::addis, "addis r13, r14, -2", {13, 14, -2}},
      {Op::bc, "bc 12, 6, .+0x40", {12, 6, 0x40, 0, 0}},
      {Op::bc, "bcla 4, 10, 0x100", {4, 10, 0x100, 1, 1}},
      {Op::bc, "bcl 16, 0, .-0x8000", {16, 0, -0x8000, 0, 1}},
      {Op::sc, "sc", {}},
      {Op::b, "b .-0x100", {-0x100, 0, 0}},
      {Op::b, "bla 0x1234", {0x1234, 1, 1}},
      {Op::b, "bl .+0x1FFFFFC", {0x1FFFFFC, 0, 1}},
      {Op::rlwimi, "rlwimi r3, r4, 5, 6, 7", {3, 4, 5, 6, 7, 0}},
      {Op::rlwinm, "rlwinm. r8, r9, 10, 11, 12", {8, 9, 10, 11, 12, 1}},
      {Op::rlwnm, "rlwnm r14, r15, r16, 17, 18", {14, 15, 16, 17, 18, 0}},
      {Op::ori, "ori r3, r4, 0xFFFF", {3, 4, 0xFFFF}},
      {Op::oris, "oris r5, r6, 0x8000", {5, 6, 0x8000}},
      {Op::xori, "xori r7, r8, 1", {7, 8, 1}},
      {Op::xoris, "xoris r9, r10, 0x1234", {9, 10, 0x1234}},
      {Op::andi_rc, "andi. r11, r12, 0xF0", {11, 12, 0xF0}},
      {Op::andis_rc, "andis. r13, r14, 0xF000", {13, 14, 0xF000}},
      {Op::lwz, "lwz r3, 8(r1)", {3, 1, 8}},
      {Op::lwzu, "lwzu r4, -4(r5)", {4, 5, -4}},
      {Op::lbz, "lbz r6, 0x7FFF(r7)", {6, 7, 0x7FFF}},
      {Op::lbzu, "lbzu r8, -0x8000(r9)", {8, 9, -0x8000}},
      {Op::stw, "stw r10, 12(r11)", {10, 11, 12}},
      {Op::stwu, "stwu r1, -16(r1)", {1, 1, -16}},
      {Op::stb, "stb r12, 1(r13)", {12, 13, 1}},
      {Op::stbu, "stbu r14, 2(r15)", {14, 15, 2}},
      {Op::lhz, "lhz r16, 4(r17)", {16, 17, 4}},
      {Op::lhzu, "lhzu r18, 6(r19)", {18, 19, 6}},
      {Op::lha, "lha r20, -2(r21)", {20, 21, -2}},
      {Op::lhau, "lhau r22, 10(r23)", {22, 23, 10}},
      {Op::sth, "sth r24, 14(r25)", {24, 25, 14}},
      {Op::sthu, "sthu r26, 16(r27)", {26, 27, 16}},
      {Op::lmw, "lmw r29, 0x14(r1)", {29, 1, 0x14}},
      {Op::stmw, "stmw r28, -8(r1)", {28, 1, -8}},
      {Op::lfs, "lfs f1, 4(r3)", {1, 3, 4}},
      {Op::lfsu, "lfsu f2, 8(r4)", {2, 4, 8}},
      {Op::lfd, "lfd f3, -8(r5)", {3, 5, -8}},
      {Op::lfdu, "lfdu f4, 16(r6)", {4, 6, 16}},
      {Op::stfs, "stfs f5, 20(r7)", {5, 7, 20}},
      {Op::stfsu, "stfsu f6, 24(r8)", {6, 8, 24}},
      {Op::stfd, "stfd f7, 32(r9)", {7, 9, 32}},
      {Op::stfdu, "stfdu f8, -32(r10)", {8, 10, -32}},
      {Op::psq_l, "psq_l f1, -8(r3), 1, 5", {1, 3, -8, 1, 5}},
      {Op::psq_lu, "psq_lu f2, 0x7FF(r4), 0, 7", {2, 4, 0x7FF, 0, 7}},
      {Op::psq_st, "psq_st f3, -0x800(r5), 1, 2", {3, 5, -0x800, 1, 2}},
      {Op::psq_stu, "psq_stu f4, 12(r6), 0, 3", {4, 6, 12, 0, 3}},

      // Primary 19.
      {Op::mcrf, "mcrf cr1, cr7", {1, 7}},
      {Op::bclr, "bclr 20, 0", {20, 0, 0}},
      {Op::bclr, "bclrl 12, 2", {12, 2, 1}},
      {Op::crnor, "crnor 1, 2, 3", {1, 2, 3}},
      {Op::rfi, "rfi", {}},
      {Op::crandc, "crandc 4, 5, 6", {4, 5, 6}},
      {Op::isync, "isync", {}},
      {Op::crxor, "crxor 7, 8, 9", {7, 8, 9}},
      {Op::crnand, "crnand 10, 11, 12", {10, 11, 12}},
      {Op::crand, "crand 13, 14, 15", {13, 14, 15}},
      {Op::creqv, "creqv 16, 17, 18", {16, 17, 18}},
      {Op::crorc, "crorc 19, 20, 21", {19, 20, 21}},
      {Op::cror, "cror 22, 23, 24", {22, 23, 24}},
      {Op::bcctr, "bcctr 4, 10", {4, 10, 0}},
      {Op::bcctr, "bcctrl 20, 0", {20, 0, 1}},

      // Primary 31 with an OE bit.
      {Op::subfc, "subfc r3, r4, r5", {3, 4, 5, 0, 0}},
      {Op::addc, "addco r6, r7, r8", {6, 7, 8, 1, 0}},
      {Op::subf, "subf. r9, r10, r11", {9, 10, 11, 0, 1}},
      {Op::neg, "nego. r12, r13", {12, 13, 1, 1}},
      {Op::subfe, "subfe r14, r15, r16", {14, 15, 16, 0, 0}},
      {Op::adde, "addeo. r17, r18, r19", {17, 18, 19, 1, 1}},
      {Op::subfze, "subfze r20, r21", {20, 21, 0, 0}},
      {Op::addze, "addzeo r22, r23", {22, 23, 1, 0}},
      {Op::subfme, "subfme. r24, r25", {24, 25, 0, 1}},
      {Op::addme, "addme r26, r27", {26, 27, 0, 0}},
      {Op::mullw, "mullwo r28, r29, r30", {28, 29, 30, 1, 0}},
      {Op::add, "add r3, r4, r5", {3, 4, 5, 0, 0}},
      {Op::add, "addo. r0, r10, r3", {0, 10, 3, 1, 1}},
      {Op::divwu, "divwu. r6, r7, r8", {6, 7, 8, 0, 1}},
      {Op::divw, "divwo. r9, r10, r11", {9, 10, 11, 1, 1}},

      // Primary 31, 10-bit extended opcode.
      {Op::cmp, "cmp cr4, 0, r5, r6", {4, 5, 6}},
      {Op::tw, "tw 12, r7, r8", {12, 7, 8}},
      {Op::mulhwu, "mulhwu r9, r10, r11", {9, 10, 11, 0}},
      {Op::mfcr, "mfcr r12", {12}},
      {Op::lwarx, "lwarx r3, r4, r5", {3, 4, 5}},
      {Op::lwzx, "lwzx r6, r7, r8", {6, 7, 8}},
      {Op::slw, "slw r9, r10, r11", {9, 10, 11, 0}},
      {Op::cntlzw, "cntlzw. r12, r13", {12, 13, 1}},
      {Op::and_, "and r14, r15, r16", {14, 15, 16, 0}},
      {Op::cmpl, "cmpl cr5, 0, r17, r18", {5, 17, 18}},
      {Op::dcbst, "dcbst r19, r20", {19, 20}},
      {Op::lwzux, "lwzux r21, r22, r23", {21, 22, 23}},
      {Op::andc, "andc. r24, r25, r26", {24, 25, 26, 1}},
      {Op::mulhw, "mulhw. r27, r28, r29", {27, 28, 29, 1}},
      {Op::mfmsr, "mfmsr r30", {30}},
      {Op::dcbf, "dcbf r3, r4", {3, 4}},
      {Op::lbzx, "lbzx r5, r6, r7", {5, 6, 7}},
      {Op::lbzux, "lbzux r8, r9, r10", {8, 9, 10}},
      {Op::nor, "nor r11, r12, r13", {11, 12, 13, 0}},
      {Op::mtcrf, "mtcrf 0x81, r14", {0x81, 14}},
      {Op::mtmsr, "mtmsr r15", {15}},
      {Op::stwcx_rc, "stwcx. r16, r17, r18", {16, 17, 18}},
      {Op::stwx, "stwx r19, r20, r21", {19, 20, 21}},
      {Op::stwux, "stwux r22, r23, r24", {22, 23, 24}},
      {Op::mtsr, "mtsr 9, r25", {9, 25}},
      {Op::stbx, "stbx r26, r27, r28", {26, 27, 28}},
      {Op::mtsrin, "mtsrin r29, r30", {29, 30}},
      {Op::dcbtst, "dcbtst r3, r4", {3, 4}},
      {Op::stbux, "stbux r5, r6, r7", {5, 6, 7}},
      {Op::dcbt, "dcbt r8, r9", {8, 9}},
      {Op::lhzx, "lhzx r10, r11, r12", {10, 11, 12}},
      {Op::eqv, "eqv r13, r14, r15", {13, 14, 15, 0}},
      {Op::tlbie, "tlbie r16", {16}},
      {Op::eciwx, "eciwx r17, r18, r19", {17, 18, 19}},
      {Op::lhzux, "lhzux r20, r21, r22", {20, 21, 22}},
      {Op::xor_, "xor. r23, r24, r25", {23, 24, 25, 1}},
      {Op::mfspr, "mfspr r26, 1008", {26, 1008}},
      {Op::lhax, "lhax r27, r28, r29", {27, 28, 29}},
      {Op::mftb, "mftb r30, 269", {30, 269}, false},
      {Op::lhaux, "lhaux r3, r4, r5", {3, 4, 5}},
      {Op::sthx, "sthx r6, r7, r8", {6, 7, 8}},
      {Op::orc, "orc r9, r10, r11", {9, 10, 11, 0}},
      {Op::ecowx, "ecowx r12, r13, r14", {12, 13, 14}},
      {Op::sthux, "sthux r15, r16, r17", {15, 16, 17}},
      {Op::or_, "or r18, r19, r20", {18, 19, 20, 0}},
      {Op::mtspr, "mtspr 912, r21", {912, 21}},
      {Op::dcbi, "dcbi r22, r23", {22, 23}},
      {Op::nand, "nand. r24, r25, r26", {24, 25, 26, 1}},
      {Op::mcrxr, "mcrxr cr6", {6}},
      {Op::lswx, "lswx r27, r28, r29", {27, 28, 29}},
      {Op::lwbrx, "lwbrx r3, r4, r5", {3, 4, 5}},
      {Op::lfsx, "lfsx f6, r7, r8", {6, 7, 8}},
      {Op::srw, "srw r9, r10, r11", {9, 10, 11, 0}},
      {Op::tlbsync, "tlbsync", {}},
      {Op::lfsux, "lfsux f12, r13, r14", {12, 13, 14}},
      {Op::mfsr, "mfsr r15, 13", {15, 13}},
      {Op::lswi, "lswi r16, r3, 31", {16, 3, 31}},
      {Op::sync, "sync", {}},
      {Op::lfdx, "lfdx f18, r19, r20", {18, 19, 20}},
      {Op::lfdux, "lfdux f21, r22, r23", {21, 22, 23}},
      {Op::mfsrin, "mfsrin r24, r25", {24, 25}},
      {Op::stswx, "stswx r26, r27, r28", {26, 27, 28}},
      {Op::stwbrx, "stwbrx r29, r30, r31", {29, 30, 31}},
      {Op::stfsx, "stfsx f3, r4, r5", {3, 4, 5}},
      {Op::stfsux, "stfsux f6, r7, r8", {6, 7, 8}},
      {Op::stswi, "stswi r9, r10, 8", {9, 10, 8}},
      {Op::stfdx, "stfdx f11, r12, r13", {11, 12, 13}},
      {Op::stfdux, "stfdux f14, r15, r16", {14, 15, 16}},
      {Op::lhbrx, "lhbrx r17, r18, r19", {17, 18, 19}},
      {Op::sraw, "sraw. r20, r21, r22", {20, 21, 22, 1}},
      {Op::srawi, "srawi r23, r24, 31", {23, 24, 31, 0}},
      {Op::eieio, "eieio", {}},
      {Op::sthbrx, "sthbrx r25, r26, r27", {25, 26, 27}},
      {Op::extsh, "extsh r28, r29", {28, 29, 0}},
      {Op::extsb, "extsb. r30, r31", {30, 31, 1}},
      {Op::icbi, "icbi r3, r4", {3, 4}},
      {Op::stfiwx, "stfiwx f5, r6, r7", {5, 6, 7}},
      {Op::dcbz, "dcbz r8, r9", {8, 9}},

      // Primary 59.
      {Op::fdivs, "fdivs f1, f2, f3", {1, 2, 3, 0}},
      {Op::fsubs, "fsubs. f4, f5, f6", {4, 5, 6, 1}},
      {Op::fadds, "fadds f7, f8, f9", {7, 8, 9, 0}},
      {Op::fres, "fres f10, f11", {10, 11, 0}},
      {Op::fmuls, "fmuls f12, f13, f14", {12, 13, 14, 0}},
      {Op::fmsubs, "fmsubs f15, f16, f17, f18", {15, 16, 17, 18, 0}},
      {Op::fmadds, "fmadds. f19, f20, f21, f22", {19, 20, 21, 22, 1}},
      {Op::fnmsubs, "fnmsubs f23, f24, f25, f26", {23, 24, 25, 26, 0}},
      {Op::fnmadds, "fnmadds f27, f28, f29, f30", {27, 28, 29, 30, 0}},

      // Primary 63, A form.
      {Op::fdiv, "fdiv. f1, f2, f3", {1, 2, 3, 1}},
      {Op::fsub, "fsub f4, f5, f6", {4, 5, 6, 0}},
      {Op::fadd, "fadd f7, f8, f9", {7, 8, 9, 0}},
      {Op::fsel, "fsel f10, f11, f12, f13", {10, 11, 12, 13, 0}},
      {Op::fmul, "fmul f14, f15, f16", {14, 15, 16, 0}},
      {Op::frsqrte, "frsqrte f17, f18", {17, 18, 0}},
      {Op::fmsub, "fmsub f19, f20, f21, f22", {19, 20, 21, 22, 0}},
      {Op::fmadd, "fmadd f23, f24, f25, f26", {23, 24, 25, 26, 0}},
      {Op::fnmsub, "fnmsub f27, f28, f29, f30", {27, 28, 29, 30, 0}},
      {Op::fnmadd, "fnmadd. f31, f1, f2, f3", {31, 1, 2, 3, 1}},

      // Primary 63, 10-bit extended opcode.
      {Op::fcmpu, "fcmpu cr1, f2, f3", {1, 2, 3}},
      {Op::frsp, "frsp f4, f5", {4, 5, 0}},
      {Op::fctiw, "fctiw f6, f7", {6, 7, 0}},
      {Op::fctiwz, "fctiwz. f8, f9", {8, 9, 1}},
      {Op::fcmpo, "fcmpo cr7, f10, f11", {7, 10, 11}},
      {Op::mtfsb1, "mtfsb1 25", {25, 0}},
      {Op::fneg, "fneg f12, f13", {12, 13, 0}},
      {Op::mcrfs, "mcrfs cr2, cr3", {2, 3}},
      {Op::mtfsb0, "mtfsb0. 30", {30, 1}},
      {Op::fmr, "fmr f14, f15", {14, 15, 0}},
      {Op::mtfsfi, "mtfsfi 6, 9", {6, 9, 0}},
      {Op::fnabs, "fnabs f16, f17", {16, 17, 0}},
      {Op::fabs_, "fabs f18, f19", {18, 19, 0}},
      {Op::mffs, "mffs. f20", {20, 1}},
      {Op::mtfsf, "mtfsf 0x5A, f21", {0x5A, 21, 0}},

      // Primary 4, paired-single A form.
      {Op::ps_sum0, "ps_sum0 f1, f2, f3, f4", {1, 2, 3, 4, 0}},
      {Op::ps_sum1, "ps_sum1. f5, f6, f7, f8", {5, 6, 7, 8, 1}},
      {Op::ps_muls0, "ps_muls0 f9, f10, f11", {9, 10, 11, 0}},
      {Op::ps_muls1, "ps_muls1 f12, f13, f14", {12, 13, 14, 0}},
      {Op::ps_madds0, "ps_madds0 f15, f16, f17, f18", {15, 16, 17, 18, 0}},
      {Op::ps_madds1, "ps_madds1 f19, f20, f21, f22", {19, 20, 21, 22, 0}},
      {Op::ps_div, "ps_div f23, f24, f25", {23, 24, 25, 0}},
      {Op::ps_sub, "ps_sub f26, f27, f28", {26, 27, 28, 0}},
      {Op::ps_add, "ps_add. f29, f30, f31", {29, 30, 31, 1}},
      {Op::ps_sel, "ps_sel f1, f2, f3, f4", {1, 2, 3, 4, 0}},
      {Op::ps_res, "ps_res f5, f6", {5, 6, 0}},
      {Op::ps_mul, "ps_mul f7, f8, f9", {7, 8, 9, 0}},
      {Op::ps_rsqrte, "ps_rsqrte f10, f11", {10, 11, 0}},
      {Op::ps_msub, "ps_msub f12, f13, f14, f15", {12, 13, 14, 15, 0}},
      {Op::ps_madd, "ps_madd f16, f17, f18, f19", {16, 17, 18, 19, 0}},
      {Op::ps_nmsub, "ps_nmsub f20, f21, f22, f23", {20, 21, 22, 23, 0}},
      {Op::ps_nmadd, "ps_nmadd f24, f25, f26, f27", {24, 25, 26, 27, 0}},

      // Primary 4, indexed quantized loads and stores.
      {Op::psq_lx, "psq_lx f1, r2, r3, 1, 4", {1, 2, 3, 1, 4}},
      {Op::psq_stx, "psq_stx f4, r5, r6, 0, 7", {4, 5, 6, 0, 7}},
      {Op::psq_lux, "psq_lux f7, r8, r9, 1, 1", {7, 8, 9, 1, 1}},
      {Op::psq_stux, "psq_stux f10, r11, r12, 0, 6", {10, 11, 12, 0, 6}},

      // Primary 4, 10-bit extended opcode.
      {Op::ps_cmpu0, "ps_cmpu0 cr1, f2, f3", {1, 2, 3}},
      {Op::ps_cmpo0, "ps_cmpo0 cr2, f4, f5", {2, 4, 5}},
      {Op::ps_neg, "ps_neg f6, f7", {6, 7, 0}},
      {Op::ps_cmpu1, "ps_cmpu1 cr3, f8, f9", {3, 8, 9}},
      {Op::ps_mr, "ps_mr. f10, f11", {10, 11, 1}},
      {Op::ps_cmpo1, "ps_cmpo1 cr4, f12, f13", {4, 12, 13}},
      {Op::ps_nabs, "ps_nabs f14, f15", {14, 15, 0}},
      {Op::ps_abs, "ps_abs f16, f17", {16, 17, 0}},
      {Op::ps_merge00, "ps_merge00 f18, f19, f20", {18, 19, 20, 0}},
      {Op::ps_merge01, "ps_merge01 f21, f22, f23", {21, 22, 23, 0}},
      {Op::ps_merge10, "ps_merge10. f24, f25, f26", {24, 25, 26, 1}},
      {Op::ps_merge11, "ps_merge11 f27, f28, f29", {27, 28, 29, 0}},
      {Op::dcbz_l, "dcbz_l r3, r4", {3, 4}},

      // Lines whose text has a simplified or otherwise special form.
      {Op::addi, "li r3, 0", {3, 0, 0}},
      {Op::addis, "lis r3, -0x8000", {3, 0, -0x8000}},
      {Op::ori, "nop", {0, 0, 0}},
      {Op::or_, "mr r4, r3", {4, 3, 3, 0}},
      {Op::or_, "or. r4, r3, r3", {4, 3, 3, 1}},
      {Op::nor, "not. r3, r4", {3, 4, 4, 1}},
      {Op::cmpi, "cmpwi r3, -1", {0, 3, -1}},
      {Op::cmpl, "cmplw cr1, r3, r4", {1, 3, 4}},
      {Op::rlwinm, "rlwinm r3, r4, 2, 0, 29", {3, 4, 2, 0, 29, 0}},
      {Op::rlwinm, "rlwinm r3, r4, 30, 2, 31", {3, 4, 30, 2, 31, 0}},
      {Op::rlwinm, "rlwinm. r3, r4, 0, 24, 31", {3, 4, 0, 24, 31, 1}},
      {Op::rlwinm, "rlwinm r3, r4, 5, 0, 31", {3, 4, 5, 0, 31, 0}},
      {Op::rlwinm, "rlwinm r3, r4, 0, 0, 27", {3, 4, 0, 0, 27, 0}},
      {Op::rlwnm, "rlwnm r3, r4, r5, 0, 31", {3, 4, 5, 0, 31, 0}},
      {Op::crxor, "crxor 6, 6, 6", {6, 6, 6}},
      {Op::creqv, "creqv 6, 6, 6", {6, 6, 6}},
      {Op::crnor, "crnor 1, 2, 2", {1, 2, 2}},
      {Op::cror, "cror 1, 2, 2", {1, 2, 2}},
      {Op::mfspr, "mfspr r3, 8", {3, 8}},
      {Op::mtspr, "mtspr 9, r12", {9, 12}},
      {Op::mtspr, "mtspr 1, r5", {1, 5}},
      {Op::mfspr, "mfspr r3, 26", {3, 26}},
      {Op::mtspr, "mtspr 272, r3", {272, 3}},
      {Op::mfspr, "mfspr r3, 1017", {3, 1017}},
      {Op::mtcrf, "mtcrf 0xFF, r3", {0xFF, 3}},
      {Op::tw, "tw 31, r0, r0", {31, 0, 0}},
      {Op::twi, "twi 8, r3, 100", {8, 3, 100}},
      {Op::lwzx, "lwzx r3, 0, r4", {3, 0, 4}},
      {Op::lwz, "lwz r3, 8(0)", {3, 0, 8}},
      {Op::bc, "bdnz .-8", {16, 0, -8, 0, 0}},
      {Op::bc, "bdz .+8", {18, 0, 8, 0, 0}},
      {Op::bc, "beq+ cr1, .+8", {13, 6, 8, 0, 0}},
      {Op::bc, "bge .-0x20", {4, 0, -0x20, 0, 0}},
      {Op::bc, "bsol cr7, .+4", {12, 31, 4, 0, 1}},
      {Op::bclr, "blr", {20, 0, 0}},
      {Op::bclr, "bnelr cr3", {4, 14, 0}},
      {Op::bcctr, "bctrl", {20, 0, 1}},
      {Op::bcctr, "bltctr", {12, 0, 0}},
      {Op::b, "b .", {0, 0, 0}},
  };
  // The simplified lines near the end spell out the operands their text leaves implied: li r3, 0
  // gives 3, 0, 0; nop gives ori 0, 0, 0; mr r4, r3 repeats 3 as 4, 3, 3, 0; cmpwi without a field
  // gives field 0; b . gives displacement 0. The static is built once on first use and lives for
  // the rest of the run.
  return kRows;
}

}  // namespace gekko_test

#include "ppc_tools.h"

namespace gekko_test {

// *words is left untouched on every failure, including when an assembler returns fewer words than
// it was given lines; on success the whole cached vector is copied out.
bool assembled_words(std::vector<uint32_t>* words, std::string* error) {
  // An empty cache means the assembly has not yet succeeded, so a failed attempt leaves it empty
  // and the next call retries everything.
  static std::vector<uint32_t> cache;
  if (cache.empty()) {
    // Lines the paired-single assembler rejects (mftb) go through the plain one.
    std::string gekko_source, plain_source;
    // Each row goes into exactly one source while keeping table order within it, so the word of
    // the nth gekko row is the nth entry of gekko_words; mftb is the only row marked false, so the
    // plain source holds one line.
    for (const AssembledRow& row : assembled_rows())
      (row.gekko ? gekko_source : plain_source) += std::string(row.line) + "\n";
    std::vector<uint32_t> gekko_words, plain_words;
    // The bool argument selects the paired-single instruction set; a failure here returns before
    // the plain source is assembled.
    if (!assemble(gekko_source, true, &gekko_words, error)) return false;
    if (!assemble(plain_source, false, &plain_words, error)) return false;
    // g and p count the words taken so far from each source; at binds to whichever counter the
    // current row's source uses, so only that one advances.
    size_t g = 0, p = 0;
    std::vector<uint32_t> merged;
    // A second walk in table order rebuilds the interleaving: if rows 0 and 2 are gekko and row 1
    // is plain, merged becomes gekko_words[0], plain_words[0], gekko_words[1].
    for (const AssembledRow& row : assembled_rows()) {
      std::vector<uint32_t>& from = row.gekko ? gekko_words : plain_words;
      size_t& at = row.gekko ? g : p;
      // Only a shortfall is reported here; words beyond the last row of a source are left unread.
      if (at >= from.size()) {
        *error = "the assembler gave fewer words than lines";
        return false;
      }
      // Each row takes exactly one word, so a line that assembled into two words would shift every
      // later row of that source by one.
      merged.push_back(from[at++]);
    }
    // The cache is filled only after every row has its word, so a partial merge is never stored.
    cache = std::move(merged);
  }
  *words = cache;
  // *words receives a copy, so changing it later leaves the cache as it was.
  return true;
}

}  // namespace gekko_test
