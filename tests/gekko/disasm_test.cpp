/*
 * Tests gekko::disasm against fixed expected strings and against objdump on two corpora: the
 * assembled table rows and a compiled C program. Both texts are normalised and split into a
 * mnemonic and comma-separated operands. When the lines still differ, each entry of kDifferences
 * is tried in order until one accepts the pair, and any line left unexplained fails the test.
 * compare_with_objdump counts which differences were used. The row test requires every entry to be
 * used at least once, so the table cannot keep an entry that no row demonstrates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "assembled_rows.h"
#include "gekko/disasm.h"
#include "gekko/ops.h"
#include "ppc_tools.h"

namespace {

using gekko::Op;

TEST(GekkoDisasm, Examples) {
  const struct {
    uint32_t word;
    const char* text;
  } kCases[] = {
      {0x38600000, "li r3, 0x0"},
      {0x3861FFF0, "addi r3, r1, -0x10"},
      {0x3C608000, "lis r3, 0x8000"},
      {0x60000000, "nop"},
      {0x60630001, "ori r3, r3, 0x1"},
      {0x7C0802A6, "mflr r0"},
      {0x7D8903A6, "mtctr r12"},
      {0x7C6C42E6, "mftb r3, TBL"},
      {0x7C7A02A6, "mfspr r3, SRR0"},
      {0x7C641B78, "mr r4, r3"},
      {0x7C641B79, "or. r4, r3, r3"},
      {0x7C6318F8, "not r3, r3"},
      {0x2C83FFFF, "cmpwi cr1, r3, -0x1"},
      {0x28030010, "cmplwi r3, 0x10"},
      {0x7C832040, "cmplw cr1, r3, r4"},
      {0x5463103A, "slwi r3, r3, 2"},
      {0x5463F0BE, "srwi r3, r3, 2"},
      {0x5463063E, "clrlwi r3, r3, 24"},
      {0x80610008, "lwz r3, 0x8(r1)"},
      {0x9421FFF0, "stwu r1, -0x10(r1)"},
      {0xE0230000, "psq_l f1, 0x0(r3), 0, 0"},
      {0xBBA10014, "lmw r29, 0x14(r1)"},
      {0x7C0A1E15, "addo. r0, r10, r3"},
      {0x48000005, "bl 0x80003104"},
      {0x48000007, "bla 0x00000004"},
      {0x4BFFFFFC, "b 0x800030FC"},
      {0x4182000C, "beq 0x8000310C"},
      {0x4082FFF8, "bne 0x800030F8"},
      {0x4200FFF8, "bdnz 0x800030F8"},
      {0x4E800020, "blr"},
      {0x4E800421, "bctrl"},
      {0x4D820020, "beqlr"},
      {0x4182000F, "beqla 0x0000000C"},
      {0x44000002, "sc"},
      {0x00000000, ".long 0x00000000"},
  };
  // Every word is disassembled at 0x80003100, so relative targets print as absolute addresses from
  // there: b with displacement -4 shows 0x800030FC, while absolute forms such as bla print their
  // field as it stands.
  for (const auto& c : kCases) EXPECT_EQ(gekko::disasm(c.word, 0x80003100), c.text);
}

// Only b and bc, whose operands hold an encoded target, are passed to normalise as branches; bclr
// and bcctr are not.
bool is_branch(uint32_t word) {
  const Op op = gekko::decode(word);
  return op == Op::b || op == Op::bc;
}

// A normalised line split into mnemonic and operands.
struct Text {
  std::string mnemonic;
  std::vector<std::string> operands;
  // Defaulted equality compares the mnemonic and then the operands element by element, which is
  // what the difference checks use for an exact match.
  bool operator==(const Text&) const = default;
};

// Splits at the first blank and then at every comma with no trimming, so "a, b" yields operands
// "a" and " b"; a line with no blank, such as "blr", keeps an empty operand list.
Text split(const std::string& line) {
  Text text;
  const size_t blank = line.find(' ');
  text.mnemonic = line.substr(0, blank);
  if (blank == std::string::npos) return text;
  std::string rest = line.substr(blank + 1);
  size_t at = 0;
  while (true) {
    // When no comma remains, comma - at is huge and substr takes the rest of the string, which
    // supplies the last operand.
    const size_t comma = rest.find(',', at);
    text.operands.push_back(rest.substr(at, comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return text;
}

// Only decimal digits and minus signs qualify, so "-1" counts and "0x10" does not.
bool is_number(const std::string& s) {
  return !s.empty() && s.find_first_not_of("-0123456789") == std::string::npos;
}

// objdump's condition-register bit ("4*cr3+gt", "eq", "7") as a number; -1 when it is none.
int cr_bit(const std::string& s) {
  // Plain numbers pass through. "4*cr3+gt" gives field 3 and name gt, so 4*3+1 = 13. A bare "eq"
  // is 2 in field 0. Text such as "r3" yields -1.
  if (is_number(s)) return std::stoi(s);
  static const std::map<std::string, int> kBits = {{"lt", 0}, {"gt", 1}, {"eq", 2}, {"so", 3}, {"un", 3}};
  int field = 0;
  std::string name = s;
  // The + must be the sixth character, so only single-digit field numbers match this pattern.
  if (s.rfind("4*cr", 0) == 0 && s.size() > 6 && s[5] == '+') {
    field = s[4] - '0';
    name = s.substr(6);
  }
  const auto it = kBits.find(name);
  return it == kBits.end() ? -1 : 4 * field + it->second;
}

// Only operands that cr_bit recognises are rewritten; registers stay as they are, and a plain
// number is rewritten through std::stoi, so "07" becomes "7".
Text with_cr_bits(Text text) {
  for (std::string& op : text.operands)
    if (cr_bit(op) >= 0) op = std::to_string(cr_bit(op));
  return text;
}

// Passing through unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Where our text differs from objdump's on purpose. Each entry explains a difference only
// when the two lines say the same thing in the two ways described.
struct Difference {
  const char* what;
  const char* reason;
  std::function<bool(uint32_t word, const Text& ours, const Text& theirs)> explains;
};

// The first entry whose explains returns true gets the credit, so a pair that two entries could
// both accept counts only toward the earlier one.
const Difference kDifferences[] = {
    {"branch hint", "objdump appends the static prediction hint (+ or -) to a conditional branch; our comments leave it out",
     [](uint32_t word, const Text& ours, const Text& theirs) {
       const Op op = gekko::decode(word);
       if (op != Op::bc && op != Op::bclr && op != Op::bcctr) return false;
       // objdump's mnemonic must end in + or -, and removing that one character must leave exactly
       // our line.
       if (theirs.mnemonic.empty() || (theirs.mnemonic.back() != '+' && theirs.mnemonic.back() != '-')) return false;
       Text stripped = theirs;
       stripped.mnemonic.pop_back();
       return stripped == ours;
     }},
    {"CR bit names", "objdump names condition-register bits (4*cr1+eq, gt); we print the bit number",
     [](uint32_t word, const Text& ours, const Text& theirs) {
       // Limited to XL_CRBIT instructions, so bit names are converted only where the operands
       // really are condition-register bits.
       return gekko::op_info(gekko::decode(word)).sig == gekko::Sig::XL_CRBIT && with_cr_bits(theirs) == ours;
     }},
    {"crclr, crset, crnot, crmove", "objdump simplifies crxor, creqv, crnor and cror with repeated operands; we keep the general form",
     [](uint32_t, const Text& ours, const Text& theirs) {
       // objdump's short forms are widened back to three operands after bit names are converted:
       // crclr 6 must equal our crxor 6, 6, 6, and crnot 1, 2 our crnor 1, 2, 2.
       const Text t = with_cr_bits(theirs);
       const auto& o = t.operands;
       if (t.mnemonic == "crclr" && o.size() == 1) return ours == Text{"crxor", {o[0], o[0], o[0]}};
       if (t.mnemonic == "crset" && o.size() == 1) return ours == Text{"creqv", {o[0], o[0], o[0]}};
       if (t.mnemonic == "crnot" && o.size() == 2) return ours == Text{"crnor", {o[0], o[1], o[1]}};
       if (t.mnemonic == "crmove" && o.size() == 2) return ours == Text{"cror", {o[0], o[1], o[1]}};
       return false;
     }},
    {"lis immediate", "objdump prints the immediate of lis signed; we print it as the unsigned 16-bit value",
     [](uint32_t, const Text& ours, const Text& theirs) {
       // Both lines must be lis with the same register, and ours must parse to theirs plus 65536,
       // as when a signed -1 appears unsigned as 65535.
       return ours.mnemonic == "lis" && theirs.mnemonic == "lis" && ours.operands.size() == 2 &&
              theirs.operands.size() == 2 && ours.operands[0] == theirs.operands[0] &&
              std::stoll(theirs.operands[1]) + 65536 == std::stoll(ours.operands[1]);
     }},
    {"SPR moves", "objdump has a mnemonic for many special-purpose registers (mfsrr0, mtsprg 0, mfhid0, mtgqr 0); "
                  "we keep mfspr and mtspr with the register's name and simplify only xer, lr and ctr",
     [](uint32_t word, const Text& ours, const Text& theirs) {
       const Op op = gekko::decode(word);
       if ((op != Op::mfspr && op != Op::mtspr) || ours.operands.size() != 2) return false;
       const bool from = op == Op::mfspr;
       const std::string& reg = ours.operands[from ? 0 : 1];
       const std::string& name = ours.operands[from ? 1 : 0];
       // The SPR number is read from the word through the layout field at position 1 for mfspr and
       // 0 for mtspr, matching where the register name sits in our operands.
       const int64_t spr = gekko::field_get(gekko::sig_fields(gekko::op_info(op).sig)[from ? 1 : 0], word);
       if (theirs.mnemonic == (from ? "mfspr" : "mtspr"))  // a number where we have a name
         return theirs.operands == (from ? std::vector<std::string>{reg, std::to_string(spr)}
                                         : std::vector<std::string>{std::to_string(spr), reg});
       // Otherwise objdump used a dedicated mnemonic: what follows mf or mt, plus any numeric
       // operands appended, must spell our name in lower case, so mfsrr0 r3 matches our mfspr r3,
       // SRR0.
       if (theirs.mnemonic.rfind(from ? "mf" : "mt", 0) != 0) return false;
       std::string spelled = theirs.mnemonic.substr(2);
       bool reg_seen = false;
       // Our GPR must appear among objdump's operands, and each of its other operands must be a
       // number.
       for (const std::string& operand : theirs.operands) {
         if (operand == reg) reg_seen = true;
         else if (is_number(operand)) spelled += operand;
         else return false;
       }
       return reg_seen && spelled == lower(name);
     }},
    {"mftb", "objdump's gekko mode does not know mftb (nor does the assembler's) and prints .long",
     [](uint32_t word, const Text& ours, const Text& theirs) {
       // Accepted only when objdump prints .long for a word that decodes as mftb.
       return gekko::decode(word) == Op::mftb && ours.mnemonic == "mftb" && theirs.mnemonic == ".long";
     }},
    {"mtfsfi field", "objdump prints the field of mtfsfi as a plain number; crfD prints as a CR field here as everywhere",
     [](uint32_t word, const Text& ours, const Text& theirs) {
       if (gekko::decode(word) != Op::mtfsfi || ours.operands.empty()) return false;
       Text t = theirs;
       // Prefixing cr to objdump's first operand turns mtfsfi 6, 9 into mtfsfi cr6, 9, which must
       // then equal ours exactly.
       if (!t.operands.empty()) t.operands[0] = "cr" + t.operands[0];
       return t == ours;
     }},
    {"rotate forms", "objdump also writes rotlwi, clrrwi and rotlw; we simplify rlwinm only to slwi, srwi and clrlwi",
     [](uint32_t word, const Text& ours, const Text& theirs) {
       // SH, MB and ME are read from the word at bits 11-15, 6-10 and 1-5, counting from the low
       // bit.
       const uint32_t sh = (word >> 11) & 31, mb = (word >> 6) & 31, me = (word >> 1) & 31;
       const auto& o = theirs.operands;
       // The first two operands must match before any form is tried, and the record dot on each
       // mnemonic follows the word's low bit.
       if (o.size() != 3 || ours.operands.size() < 2 || o[0] != ours.operands[0] || o[1] != ours.operands[1]) return false;
       const std::string rc = (word & 1) ? "." : "";
       if (theirs.mnemonic == "rotlwi" + rc)
         return ours.mnemonic == "rlwinm" + rc && is_number(o[2]) && std::stoi(o[2]) == int(sh) && mb == 0 && me == 31;
       // clrrwi n needs SH 0, MB 0 and ME 31 - n: our rlwinm r3, r4, 0, 0, 27 matches clrrwi r3,
       // r4, 4.
       if (theirs.mnemonic == "clrrwi" + rc)
         return ours.mnemonic == "rlwinm" + rc && is_number(o[2]) && sh == 0 && mb == 0 && int(me) == 31 - std::stoi(o[2]);
       if (theirs.mnemonic == "rotlw" + rc)
         return ours.mnemonic == "rlwnm" + rc && ours.operands[2] == o[2] && mb == 0 && me == 31;
       return false;
     }},
    {"rA of 0", "objdump writes an rA of 0 that stands for the value zero as 0; we print every GPR field as a register",
     [](uint32_t, const Text& ours, const Text& theirs) {
       // The two lines need the same mnemonic and operand count, and every differing operand must
       // be r0 against 0 or d(r0) against d(0); lwz r3, 8(r0) against lwz r3, 8(0) qualifies.
       if (ours.mnemonic != theirs.mnemonic || ours.operands.size() != theirs.operands.size()) return false;
       bool replaced = false;
       for (size_t i = 0; i < ours.operands.size(); ++i) {
         const std::string& o = ours.operands[i];
         const std::string& t = theirs.operands[i];
         if (o == t) continue;
         if (o == "r0" && t == "0") replaced = true;
         else if (o.size() > 4 && o.substr(o.size() - 4) == "(r0)" && t == o.substr(0, o.size() - 4) + "(0)") replaced = true;
         else return false;
       }
       return replaced;
     }},
    {"trap forms", "objdump writes tw and twi by condition (trap, twge, tweqi); we print them with the TO number",
     [](uint32_t word, const Text& ours, const Text& theirs) {
       const Op op = gekko::decode(word);
       if (op != Op::tw && op != Op::twi) return false;
       // objdump's bare trap matches only tw 31, r0, r0.
       if (theirs.mnemonic == "trap") return ours == Text{"tw", {"31", "r0", "r0"}};
       // TO values per condition suffix; synonyms share a value, so ge and nl both map to 12.
       static const std::map<std::string, int> kTo = {
           {"lt", 16}, {"le", 20}, {"eq", 4}, {"ge", 12}, {"gt", 8}, {"ne", 24}, {"nl", 12}, {"ng", 20},
           {"llt", 2}, {"lle", 6}, {"lge", 5}, {"lgt", 1}, {"lnl", 5}, {"lng", 6}};
       // std::min keeps substr in range for mnemonics shorter than two characters, so the prefix
       // check on the next line runs safely afterwards.
       std::string condition = theirs.mnemonic.substr(std::min<size_t>(2, theirs.mnemonic.size()));
       if (theirs.mnemonic.rfind("tw", 0) != 0) return false;
       // For twi the trailing i is removed, so twgti r3, 100 gives gt and is expected as twi 8,
       // r3, 100.
       if (op == Op::twi) {
         if (condition.empty() || condition.back() != 'i') return false;
         condition.pop_back();
       }
       const auto it = kTo.find(condition);
       if (it == kTo.end()) return false;
       // Our form is rebuilt by placing the TO number ahead of objdump's own operands.
       Text expected{op == Op::tw ? "tw" : "twi", {std::to_string(it->second)}};
       expected.operands.insert(expected.operands.end(), theirs.operands.begin(), theirs.operands.end());
       return expected == ours;
     }},
    {"mr.", "mr stands for or only without Rc here; objdump writes mr. as well",
     [](uint32_t, const Text& ours, const Text& theirs) {
       // objdump's mr. rd, rs must equal our or. rd, rs, rs.
       return theirs.mnemonic == "mr." && theirs.operands.size() == 2 &&
              ours == Text{"or.", {theirs.operands[0], theirs.operands[1], theirs.operands[1]}};
     }},
    {"mtcr", "objdump writes mtcrf of all eight fields as mtcr; we keep mtcrf with its mask",
     [](uint32_t, const Text& ours, const Text& theirs) {
       // All eight fields give the mask 255, which must be our first operand.
       return theirs.mnemonic == "mtcr" && theirs.operands.size() == 1 &&
              ours == Text{"mtcrf", {"255", theirs.operands[0]}};
     }},
};

// address is where words[0] sits; word i is disassembled at address + 4*i.
struct Corpus {
  std::string name;
  std::vector<uint32_t> words;
  uint32_t address;
};

// Compares every word of the corpus; returns how often each difference was used.
std::map<std::string, int> compare_with_objdump(const Corpus& corpus) {
  std::map<std::string, int> used;
  std::vector<std::string> theirs;
  std::string error;
  // EXPECT rather than ASSERT, so a failed objdump still returns; with a count mismatch nothing is
  // compared, and the empty map makes the row test report every difference as unused.
  EXPECT_TRUE(gekko_test::objdump_words(corpus.words, corpus.address, &theirs, &error)) << error;
  if (theirs.size() != corpus.words.size()) return used;
  for (size_t i = 0; i < corpus.words.size(); ++i) {
    const uint32_t word = corpus.words[i];
    const uint32_t address = corpus.address + static_cast<uint32_t>(4 * i);
    const bool branch = is_branch(word);
    const std::string ours = gekko_test::normalise(gekko::disasm(word, address), branch);
    const std::string objdump = gekko_test::normalise(theirs[i], branch);
    // Lines that are identical after normalising never consult the difference table and count
    // toward no entry.
    if (ours == objdump) continue;
    const Difference* explained = nullptr;
    // The first entry that accepts the pair wins, and the search stops there.
    for (const Difference& difference : kDifferences) {
      if (difference.explains(word, split(ours), split(objdump))) {
        explained = &difference;
        break;
      }
    }
    // Eight hex digits and the terminator fit easily in 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", word);
    if (explained) ++used[explained->what];
    else ADD_FAILURE() << corpus.name << " " << hex << ": ours \"" << ours << "\", objdump \"" << objdump << "\"";
  }
  return used;
}

TEST(GekkoDisasm, AgreesWithObjdumpOnEveryRow) {
  Corpus corpus{"row", {}, 0x80003100};
  std::string error;
  // Assembly failure stops the test, because comparing an empty corpus would show nothing.
  ASSERT_TRUE(gekko_test::assembled_words(&corpus.words, &error)) << error;
  const auto used = compare_with_objdump(corpus);
  // The rows include a line for each difference, so that none stays in the table unused.
  for (const Difference& difference : kDifferences)
    EXPECT_TRUE(used.count(difference.what)) << "no row shows the difference \"" << difference.what << "\"";
}

TEST(GekkoDisasm, AgreesWithObjdumpOnACompiledProgram) {
  Corpus corpus{"program", {}, 0x80003100};
  std::string error;
  ASSERT_TRUE(gekko_test::compile_program(std::string(GEKKO_TEST_DIR) + "/program.c", &corpus.words, &error)) << error;
  // The lower bound makes sure compilation produced a substantial body of code before comparing.
  ASSERT_GT(corpus.words.size(), 200u);
  // Only mismatches matter here; the usage counts are discarded, so unused differences are not
  // checked on this corpus.
  compare_with_objdump(corpus);
}

}  // namespace
