// The operand fields of the instruction set, one type per field with its descriptor, and the
// field lists of the operand layouts built from them.
#pragma once

#include <array>

#include "gekko/ops.h"

namespace gekko::fields {

#define GEKKO_FIELD(field, shift, width, is_signed, kind) \
  struct field {                                          \
    static constexpr FieldDesc desc{#field, shift, width, is_signed, FieldKind::kind}; \
  };

//          field   shift width signed kind
GEKKO_FIELD(rD,      21,   5,    0,    Gpr)
GEKKO_FIELD(rS,      21,   5,    0,    Gpr)
GEKKO_FIELD(rA,      16,   5,    0,    Gpr)
GEKKO_FIELD(rB,      11,   5,    0,    Gpr)
GEKKO_FIELD(frD,     21,   5,    0,    Fpr)
GEKKO_FIELD(frS,     21,   5,    0,    Fpr)
GEKKO_FIELD(frA,     16,   5,    0,    Fpr)
GEKKO_FIELD(frB,     11,   5,    0,    Fpr)
GEKKO_FIELD(frC,      6,   5,    0,    Fpr)
GEKKO_FIELD(crfD,    23,   3,    0,    CrField)
GEKKO_FIELD(crfS,    18,   3,    0,    CrField)
GEKKO_FIELD(crbD,    21,   5,    0,    CrBit)
GEKKO_FIELD(crbA,    16,   5,    0,    CrBit)
GEKKO_FIELD(crbB,    11,   5,    0,    CrBit)
GEKKO_FIELD(bo,      21,   5,    0,    Number)
GEKKO_FIELD(to,      21,   5,    0,    Number)
GEKKO_FIELD(bi,      16,   5,    0,    Number)
GEKKO_FIELD(sh,      11,   5,    0,    Number)
GEKKO_FIELD(nb,      11,   5,    0,    Number)
GEKKO_FIELD(mb,       6,   5,    0,    Number)
GEKKO_FIELD(me,       1,   5,    0,    Number)
GEKKO_FIELD(sr,      16,   4,    0,    Number)
GEKKO_FIELD(imm4,    12,   4,    0,    Number)
GEKKO_FIELD(psq_w,   15,   1,    0,    Number)
GEKKO_FIELD(psq_i,   12,   3,    0,    Number)
GEKKO_FIELD(psqx_w,  10,   1,    0,    Number)
GEKKO_FIELD(psqx_i,   7,   3,    0,    Number)
GEKKO_FIELD(crm,     12,   8,    0,    Mask)
GEKKO_FIELD(fm,      17,   8,    0,    Mask)
GEKKO_FIELD(simm,     0,  16,    1,    Simm)
GEKKO_FIELD(uimm,     0,  16,    0,    Uimm)
GEKKO_FIELD(d,        0,  16,    1,    Offset)
GEKKO_FIELD(psq_d,    0,  12,    1,    Offset)
GEKKO_FIELD(spr,     11,  10,    0,    Spr)
GEKKO_FIELD(bd,       2,  14,    1,    Target)
GEKKO_FIELD(li,       2,  24,    1,    Target)
GEKKO_FIELD(aa,       1,   1,    0,    Flag)
GEKKO_FIELD(lk,       0,   1,    0,    Flag)
GEKKO_FIELD(rc,       0,   1,    0,    Flag)
GEKKO_FIELD(oe,      10,   1,    0,    Flag)

#undef GEKKO_FIELD

}  // namespace gekko::fields

namespace gekko {

// The value of one operand field of a word, read by the field table:
// gekko::field<gekko::fields::rA>(word).
template <class Field>
constexpr int64_t field(uint32_t word) {
  return field_get(Field::desc, word);
}

}  // namespace gekko

namespace gekko {

// The descriptors of one field list, defined once per distinct list so that layouts with
// the same fields share one array.
template <class... Field>
struct SigDef {
  static constexpr std::array<FieldDesc, sizeof...(Field)> descs{{Field::desc...}};
};

}  // namespace gekko
