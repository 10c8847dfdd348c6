/*
 * Turns one instruction word into a line of assembler text. disasm decodes the word and prints an
 * unknown one as .long. Otherwise special_form tries the simplified mnemonics: compares, li, lis,
 * nop, mr, not, moves of xer, lr and ctr, three rlwinm shifts and the common conditional branches.
 * When none fits, general_form prints the row's mnemonic with suffixes taken from its flag fields,
 * then each operand in its layout's order. All text goes into a fixed Line buffer that becomes a
 * string once, at the end.
 */
#include "gekko/disasm.h"

#include <string_view>

#include "gekko/ops.h"

namespace gekko {
namespace {

struct SprName {
  uint16_t number;
  std::string_view name;
};

// Keyed by the SPR number as field_get decodes it, with the halves already swapped back; searched
// linearly by operand.
constexpr SprName kSprNames[] = {
    {1, "XER"},      {8, "LR"},       {9, "CTR"},      {18, "DSISR"},   {19, "DAR"},
    {22, "DEC"},     {25, "SDR1"},    {26, "SRR0"},    {27, "SRR1"},    {268, "TBL"},
    {269, "TBU"},    {272, "SPRG0"},  {273, "SPRG1"},  {274, "SPRG2"},  {275, "SPRG3"},
    {282, "EAR"},    {284, "TBL_W"},  {285, "TBU_W"},  {287, "PVR"},    {912, "GQR0"},
    {913, "GQR1"},   {914, "GQR2"},   {915, "GQR3"},   {916, "GQR4"},   {917, "GQR5"},
    {918, "GQR6"},   {919, "GQR7"},   {920, "HID2"},   {921, "WPAR"},   {922, "DMA_U"},
    {923, "DMA_L"},  {1008, "HID0"},  {1009, "HID1"},  {1017, "L2CR"},
};

// Condition names by the low two bits of BI: branch if the bit is set, and if it is clear.
constexpr std::string_view kNames[] = {"lt", "gt", "eq", "so"};
// Used for BO = 4, branch if the CR bit is clear: bi & 3 = 2 gives bne.
constexpr std::string_view kNeg[] = {"ge", "le", "ne", "ns"};

// A line under construction; no instruction's text comes near its size.
class Line {
 public:
  void add(std::string_view s) {
    for (char c : s) put(c);
  }
  void put(char c) {
    // Characters past the 120-byte buffer are dropped, so an overlong line is cut off rather than
    // overrunning it.
    if (n_ < sizeof(buf_)) buf_[n_++] = c;
  }
  void dec(uint64_t v) {
    // Twenty digits hold the largest uint64_t, 18446744073709551615.
    char tmp[20];
    int k = 0;
    // do/while so that 0 still prints as "0".
    do {
      tmp[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (k) put(tmp[--k]);
  }
  void hex(uint64_t v, int min_digits, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[16];
    int k = 0;
    // Pads with zeros to min_digits; address(0x1234) gives 0x00001234.
    do {
      tmp[k++] = digits[v & 15];
      v >>= 4;
    } while (v || k < min_digits);
    while (k) put(tmp[--k]);
  }
  // "0x%llx" of the value, or "-0x%llx" of its magnitude.
  void signed_hex(int64_t v) {
    uint64_t magnitude = static_cast<uint64_t>(v);
    if (v < 0) {
      put('-');
      // Negating in unsigned arithmetic gives INT64_MIN its magnitude 0x8000000000000000 without
      // signed overflow.
      magnitude = 0 - magnitude;
    }
    add("0x");
    hex(magnitude, 1, false);
  }
  void address(uint32_t v) {
    add("0x");
    hex(v, 8, true);
  }
  void reg(char prefix, uint32_t n) {
    put(prefix);
    dec(n);
  }
  bool empty() const { return n_ == 0; }
  std::string str() const { return std::string(buf_, n_); }

 private:
  char buf_[120];
  size_t n_ = 0;
};

// The text of one operand; a flag has none and leaves the line as it is.
void operand(Line& out, const FieldDesc& desc, int64_t value, uint32_t address, bool absolute) {
  switch (desc.kind) {
    case FieldKind::Gpr: out.reg('r', static_cast<uint32_t>(value)); break;
    case FieldKind::Fpr: out.reg('f', static_cast<uint32_t>(value)); break;
    case FieldKind::CrField:
      out.add("cr");
      out.dec(static_cast<uint64_t>(value));
      break;
    case FieldKind::CrBit:
    // CR bits and plain numbers print in decimal.
    case FieldKind::Number: out.dec(static_cast<uint64_t>(value)); break;
    case FieldKind::Mask:
    case FieldKind::Simm:
    case FieldKind::Uimm:
    // field_get has already sign-extended the signed fields, so a d of -8 prints -0x8.
    case FieldKind::Offset: out.signed_hex(value); break;
    case FieldKind::Spr: {
      for (const SprName& spr : kSprNames) {
        if (spr.number == value) {
          out.add(spr.name);
          return;
        }
      }
      // An SPR missing from kSprNames prints as its decimal number.
      out.dec(static_cast<uint64_t>(value));
      break;
    }
    case FieldKind::Target:
      // A relative displacement is added to the instruction's own address: a bd of -8 at
      // 0x80003100 prints 0x800030F8.
      out.address(static_cast<uint32_t>(absolute ? value : value + address));
      break;
    case FieldKind::Flag: break;
  }
}

bool is_flag(const FieldDesc& desc) { return desc.kind == FieldKind::Flag; }

// "crN, " of a compare's crfD field unless it is cr0.
void compare_field(Line& out, uint32_t word) {
  // crfD is bits 23 to 25; cr0 is the implied default and is left out.
  const uint32_t crf = (word >> 23) & 7;
  if (crf != 0) {
    out.add("cr");
    out.dec(crf);
    out.add(", ");
  }
}

// The simplified form of a conditional branch; false leaves it to the general form.
bool simplify_bc(uint32_t word, uint32_t address, const OpInfo& row, Line& out) {
  // BO's low bit is ignored, so 13 reads as 12 and 5 as 4.
  const uint32_t bo = ((word >> 21) & 31) & ~1u;
  const uint32_t bi = (word >> 16) & 31;
  const bool lk = word & 1;
  const bool aa = (word >> 1) & 1;

  bool uses_cr = false;
  switch (bo) {
    // 4 and 12 test a CR bit (clear, set), 16 and 18 are bdnz and bdz, and 20 branches always; any
    // other BO uses the general form.
    case 4: out.add("b"); out.add(kNeg[bi & 3]); uses_cr = true; break;
    case 12: out.add("b"); out.add(kNames[bi & 3]); uses_cr = true; break;
    case 16: out.add("bdnz"); break;
    case 18: out.add("bdz"); break;
    case 20: out.add("b"); break;
    default: return false;
  }
  // Only bc has an AA bit and an inline target; bclr and bcctr put lr or ctr into the name, so BO
  // 20 with bclr gives blr.
  if (row.op == Op::bc) {
    if (lk) out.put('l');
    if (aa) out.put('a');
  } else {
    out.add(row.op == Op::bclr ? "lr" : "ctr");
    if (lk) out.put('l');
  }

  // The CR field is the high three bits of BI; it is printed only for a CR test outside cr0.
  const uint32_t cr = (word >> 18) & 7;
  const bool cr_text = uses_cr && cr != 0;
  const bool target = row.op == Op::bc;
  if (cr_text || target) out.put(' ');
  if (cr_text) {
    out.add("cr");
    out.dec(cr);
  }
  if (target) {
    if (cr_text) out.add(", ");
    // The sign-extended 14-bit field with AA and LK cleared; with AA set it is the absolute
    // target.
    const int64_t disp = static_cast<int16_t>(word & 0xFFFF) & ~int64_t{3};
    out.address(static_cast<uint32_t>(aa ? disp : disp + address));
  }
  return true;
}

// The special forms; false leaves the instruction to the general form.
bool special_form(uint32_t word, uint32_t address, const OpInfo& row, Line& out) {
  // special_form writes nothing to out before a case accepts the word, so a false return leaves
  // out empty for general_form.
  const uint32_t rd = (word >> 21) & 31;
  const uint32_t ra = (word >> 16) & 31;
  const uint32_t rb = (word >> 11) & 31;
  const bool rc = word & 1;
  const int64_t simm = static_cast<int16_t>(word & 0xFFFF);
  const uint64_t uimm = word & 0xFFFF;

  switch (row.op) {
    case Op::cmpi:
    case Op::cmpli:
    case Op::cmp:
    case Op::cmpl: {
      out.add(row.op == Op::cmpi    ? "cmpwi "
              : row.op == Op::cmpli ? "cmplwi "
              : row.op == Op::cmp   ? "cmpw "
                                    : "cmplw ");
      compare_field(out, word);
      out.reg('r', ra);
      out.add(", ");
      if (row.op == Op::cmpi) out.signed_hex(simm);
      else if (row.op == Op::cmpli) out.signed_hex(static_cast<int64_t>(uimm));
      else out.reg('r', rb);
      return true;
    }
    case Op::addi:
      if (ra != 0) return false;
      out.add("li ");
      out.reg('r', rd);
      out.add(", ");
      out.signed_hex(simm);
      return true;
    case Op::addis:
      if (ra != 0) return false;
      out.add("lis ");
      out.reg('r', rd);
      out.add(", ");
      out.signed_hex(static_cast<int64_t>(uimm));
      return true;
    case Op::ori:
      // Only the exact word ori r0, r0, 0 is nop.
      if (word != 0x60000000) return false;
      out.add("nop");
      return true;
    case Op::or_:
      // or with rS = rB and no record bit is mr; rd holds the rS field, the source, printed after
      // the destination rA.
      if (rc || rd != rb) return false;
      out.add("mr ");
      out.reg('r', ra);
      out.add(", ");
      out.reg('r', rd);
      return true;
    case Op::nor:
      if (rd != rb) return false;
      out.add(rc ? "not. " : "not ");
      out.reg('r', ra);
      out.add(", ");
      out.reg('r', rd);
      return true;
    case Op::mfspr:
    case Op::mtspr: {
      // The two 5-bit halves are swapped back; only 1, 8 and 9 get simplified forms, others go to
      // the general form and kSprNames.
      const int64_t spr = ((word >> 6) & 0x3E0) | ((word >> 16) & 0x1F);
      std::string_view name = spr == 1 ? "xer" : spr == 8 ? "lr" : spr == 9 ? "ctr" : "";
      if (name.empty()) return false;
      out.add(row.op == Op::mfspr ? "mf" : "mt");
      out.add(name);
      out.put(' ');
      // mfspr and mtspr both keep their register at bits 21 to 25, so mflr r0 and mtlr r0 print it
      // in the same place.
      out.reg('r', rd);
      return true;
    }
    case Op::rlwinm: {
      const uint32_t sh = rb, mb = (word >> 6) & 31, me = (word >> 1) & 31;
      std::string_view mnemonic;
      uint32_t count = 0;
      // slwi n is SH = n, MB = 0, ME = 31 - n; srwi n is SH = 32 - n, MB = n, ME = 31; clrlwi n is
      // SH = 0, MB = n. SH 4, MB 0, ME 27 gives slwi 4. SH 0, MB 0, ME 31 matches slwi first, with
      // a count of 0.
      if (mb == 0 && me == 31 - sh) {
        mnemonic = "slwi";
        count = sh;
      } else if (mb == 32 - sh && me == 31) {
        mnemonic = "srwi";
        count = mb;
      } else if (sh == 0 && me == 31) {
        mnemonic = "clrlwi";
        count = mb;
      } else {
        return false;
      }
      out.add(mnemonic);
      if (rc) out.put('.');
      out.put(' ');
      out.reg('r', ra);
      out.add(", ");
      out.reg('r', rd);
      out.add(", ");
      out.dec(count);
      return true;
    }
    case Op::bc:
    case Op::bclr:
    case Op::bcctr:
      return simplify_bc(word, address, row, out);
    default:
      return false;
  }
}

// general_form relies on these layouts listing the data register, then rA, then the offset.
bool is_memory_sig(Sig sig) {
  return sig == Sig::D_LOAD || sig == Sig::D_STORE || sig == Sig::D_FLOAD ||
         sig == Sig::D_FSTORE || sig == Sig::PSQ_D;
}

void general_form(uint32_t word, uint32_t address, const OpInfo& row, Line& out) {
  const auto fields = sig_fields(row.sig);
  bool oe = false, rc = false, lk = false, aa = false;
  for (const FieldDesc& desc : fields) {
    // Flag fields become suffixes only when set; they are matched by the descriptor's name.
    if (!is_flag(desc) || field_get(desc, word) == 0) continue;
    if (desc.name == "oe") oe = true;
    else if (desc.name == "rc") rc = true;
    else if (desc.name == "lk") lk = true;
    else if (desc.name == "aa") aa = true;
  }
  // Suffixes go in the order o, ., l, a, so addo. and bla come out as written.
  out.add(row.mnemonic);
  if (oe) out.put('o');
  if (rc) out.put('.');
  if (lk) out.put('l');
  if (aa) out.put('a');

  bool first = true;
  auto separate = [&] {
    out.add(first ? " " : ", ");
    first = false;
  };
  size_t i = 0;
  if (is_memory_sig(row.sig)) {
    // rD, d(rA), then any further fields
    separate();
    // The offset goes through operand, so lwz prints as lwz r3, -0x8(r1).
    operand(out, fields[0], field_get(fields[0], word), address, aa);
    separate();
    operand(out, fields[2], field_get(fields[2], word), address, aa);
    out.add("(r");
    // rA is printed directly with an r prefix rather than through operand.
    out.dec(static_cast<uint64_t>(field_get(fields[1], word)));
    out.put(')');
    i = 3;
  }
  for (; i < fields.size(); ++i) {
    // Flags are already spent as suffixes and print no operand.
    if (is_flag(fields[i])) continue;
    separate();
    operand(out, fields[i], field_get(fields[i], word), address, aa);
  }
}

}  // namespace

std::string disasm(uint32_t word, uint32_t address) {
  Line out;
  const Op op = decode(word);
  // Words no row claims become .long with eight uppercase hex digits.
  if (op == Op::invalid) {
    out.add(".long ");
    out.address(word);
    return out.str();
  }
  const OpInfo& row = op_info(op);
  // This fallback is only correct because special_form writes nothing when it declines.
  if (!special_form(word, address, row, out)) general_form(word, address, row, out);
  return out.str();
}

}  // namespace gekko
