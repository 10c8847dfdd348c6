/*
 * Computes which general registers an instruction writes, as a bit mask: update forms add rA, a
 * few instructions are handled by name, and the rest are sorted by operand layout.
 */
#include "gekko/ops.h"

namespace gekko {

uint32_t gpr_writes(uint32_t word, Op op) {
  const OpInfo& row = op_info(op);
  const uint32_t rd_bit = 1u << ((word >> 21) & 31);
  const uint32_t ra_bit = 1u << ((word >> 16) & 31);
  const uint32_t start = (row.flags & Update) ? ra_bit : 0;

  switch (row.op) {
    case Op::lmw:  // rD up to r31
      // ~(rd_bit - 1) keeps bit rD and every bit above it: rD = 29 gives 0xE0000000.
      return start | ~(rd_bit - 1);
    case Op::stwcx_rc:
      return start;
    case Op::lswx:  // the byte count is known only at run time
    case Op::lswi:
      // Every register is reported, since the written range cannot be known from the word.
      return 0xFFFFFFFFu;
    default:
      break;
  }

  switch (row.sig) {
    case Sig::D_rD_rA_SIMM:
    case Sig::XO_rD_rA_rB:
    case Sig::XO_rD_rA:
    case Sig::X_rD_rA_rB_RC:
    case Sig::X_rD:
    case Sig::X_MFSPR:
    case Sig::X_MFSR:
    case Sig::X_MFSRIN:
      return start | rd_bit;
    case Sig::D_rA_rS_UIMM:
    case Sig::X_rA_rS_rB:
    case Sig::X_rA_rS:
    case Sig::X_SRAWI:
    case Sig::M_RLWI:
    case Sig::M_RLWNM:
      // These layouts write only rA, computed from rS.
      return ra_bit;
    case Sig::D_LOAD:
    case Sig::X_LOADX:
      // A store writes no rD, only rA when it updates.
      return (row.flags & Load) ? start | rd_bit : start;
    default:
      return start;
  }
}

}  // namespace gekko
