// The function analysis on hand-written assembly (jump tables, known registers, access
// kinds, calls) and on a compiled program checked against objdump.
#include "recomp/analysis.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "gekko/ops.h"
#include "model_support.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace recomp {
// Equality and printing for JumpTable sit in namespace recomp so that argument-dependent lookup
// finds them from EXPECT_EQ and in gtest's failure messages.
bool operator==(const JumpTable& a, const JumpTable& b) { return a.table == b.table && a.targets == b.targets; }
void PrintTo(const JumpTable& t, std::ostream* os) {
  *os << std::hex << "{table " << t.table << ":";
  for (uint32_t target : t.targets) *os << " " << target;
  *os << "}";
}
}  // namespace recomp

namespace {

using gekko::Op;
using recomp::AccessKind;
using recomp::FunctionAnalysis;
using recomp::JumpTable;
using Labels = std::set<uint32_t>;

// Short names for the four kinds the analysis gives each memory instruction.
constexpr AccessKind kRam = AccessKind::Ram, kMmio = AccessKind::Mmio, kGp = AccessKind::GatherPipe,
                     kChecked = AccessKind::Checked;

using testing_support::hex;

// Warning text expected for a bctr whose table could not be found.
std::string unresolved(uint32_t bctr) { return "unresolved bctr at " + hex(bctr) + " (dispatched at runtime)"; }
// Warning text expected for a table word left out because it is not an instruction address, e.g.
// one that is not a multiple of four.
std::string dropped(uint32_t table, uint32_t entry) {
  return "jump table at " + hex(table) + ": entry " + hex(entry) + " is not an instruction address; dispatched at runtime";
}

// Kinds in the order access yields them; the expected lists below follow the instructions in that
// order.
std::vector<AccessKind> kinds(const FunctionAnalysis& analysis) {
  std::vector<AccessKind> out;
  for (const auto& [address, kind] : analysis.access) out.push_back(kind);
  return out;
}

// Every in-function jump-table target has a label, and every label lies in the function on
// an instruction: what the emitter's gotos and label lines need to match up.
void expect_consistent(const FunctionAnalysis& analysis) {
  const recomp::Function& f = *analysis.function;
  for (uint32_t label : analysis.labels) {
    EXPECT_TRUE(label >= f.address && label < f.end && label % 4 == 0) << hex(label);
  }
  for (const auto& [bctr, table] : analysis.jump_tables) {
    for (uint32_t target : table.targets) {
      EXPECT_EQ(target % 4, 0u) << hex(target);
      // Targets outside the function are allowed and need no label, e.g. _start in table_sized.
      if (target >= f.address && target < f.end) {
        EXPECT_TRUE(analysis.labels.contains(target)) << hex(target);
      }
    }
  }
}


// Each function here dispatches on r3 through a word table. The data section holds tables with and
// without symbol sizes and with bad words. dispatch expands to six instructions, so its bctr sits
// at offset 20.
constexpr const char* kTables = R"(
  .macro dispatch table
  lis 12, \table@ha
  addi 12, 12, \table@l
  slwi 0, 3, 2
  lwzx 0, 12, 0
  mtctr 0
  bctr
  .endm

  .text
  .globl _start
  .type _start, @function
_start:
  blr
  .size _start, . - _start

  .type sized, @function
sized:
  dispatch table_sized
s0: li 3, 0
  blr
s1: li 3, 1
  blr
s2: li 3, 2
  blr
  .size sized, . - sized

  .type unsized, @function
unsized:
  dispatch table_unsized
u0: li 3, 0
  blr
u1: li 3, 1
  blr
  .size unsized, . - unsized

  .type tiny, @function
tiny:
  dispatch table_tiny
  .size tiny, . - tiny

  .type empty, @function
empty:
  dispatch table_empty
  .size empty, . - empty

  # The table's base comes from the entry block along both paths.
  .type pred, @function
pred:
  lis 12, table_pred@ha
  addi 12, 12, table_pred@l
  cmpwi 3, 1
  bgt 1f
  li 4, 1
1:
  slwi 0, 3, 2
  lwzx 0, 12, 0
  mtctr 0
  bctr
p0: blr
p1: blr
  .size pred, . - pred

  # Two paths bring two different bases: no table.
  .type twopaths, @function
twopaths:
  cmpwi 3, 0
  beq 1f
  lis 12, table_pred@ha
  addi 12, 12, table_pred@l
  b 2f
1:
  lis 12, table_sized@ha
  addi 12, 12, table_sized@l
2:
  slwi 0, 3, 2
  lwzx 0, 12, 0
  mtctr 0
  bctr
  .size twopaths, . - twopaths

  .type configured, @function
configured:
  lwz 0, 0(3)
  mtctr 0
  bctr
c0: li 3, 0
  blr
c1: li 3, 1
  blr
  .size configured, . - configured

  # A register other than the loaded one reaches the count register.
  .type indirect, @function
indirect:
  lis 12, table_pred@ha
  addi 12, 12, table_pred@l
  lwzx 0, 12, 3
  mr 11, 0
  mtctr 11
  bctr
  .size indirect, . - indirect

  .data
  .type table_sized, @object
table_sized:
  .long s0, s1, s2, s1, _start, 0x80000000, s0, s2, 0x80000001, s0 + 2
  .size table_sized, . - table_sized
table_unsized:
  .long u0, u1, u0, s0, u1
  .type table_tiny, @object
table_tiny:
  .long s0
  .size table_tiny, 3
  .type table_empty, @object
table_empty:
  .long s0
  .size table_empty, 0
  .type table_pred, @object
table_pred:
  .long p0, p1
  .size table_pred, 8
cfg_table:
  .long c0, c1, c1 + 1, _start
)";

// Builds the assembly once for the whole suite; release hands ownership to the static pointer,
// which TearDownTestSuite deletes.
class Tables : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    std::string log;
    loaded_ = model_testing::build_and_load(dir_->path(), "tables", {{"tables.S", kTables}}, {}, &log).release();
    ASSERT_TRUE(loaded_) << log;
  }
  static void TearDownTestSuite() {
    delete loaded_;
    delete dir_;
  }
  // A failed build leaves loaded_ null, and this check stops each test before it dereferences it.
  void SetUp() override { ASSERT_TRUE(loaded_) << "the fixture program did not build"; }
  // Address of a symbol in the built program; at() throws for an unknown name.
  uint32_t at(const std::string& symbol) const { return loaded_->address.at(symbol); }
  // The bctr of a function that begins with the six-instruction dispatch sequence.
  uint32_t dispatch_bctr(const std::string& function) const { return at(function) + 20; }

  static inline testing_support::TempDir* dir_ = nullptr;
  static inline model_testing::Loaded* loaded_ = nullptr;
};

TEST_F(Tables, SizedByObjectSymbol) {
  const FunctionAnalysis a = loaded_->analyze("sized");
  // Ten entries as the object's size says, outside ones kept; the two that are no
  // instruction address are left out with a warning each.
  const JumpTable expected{at("table_sized"),
                           {at("s0"), at("s1"), at("s2"), at("s1"), at("_start"), 0x80000000, at("s0"), at("s2")}};
  ASSERT_EQ(a.jump_tables.size(), 1u);
  EXPECT_EQ(a.jump_tables.at(dispatch_bctr("sized")), expected);
  // Only targets inside sized become labels, and the repeated s0 and s1 give one label each.
  EXPECT_EQ(a.labels, (Labels{at("s0"), at("s1"), at("s2")}));
  EXPECT_EQ(a.warnings, (std::vector<std::string>{dropped(at("table_sized"), 0x80000001),
                                                  dropped(at("table_sized"), at("s0") + 2)}));
  EXPECT_EQ(kinds(a), std::vector<AccessKind>{kRam});  // the lwzx through the known table
  expect_consistent(a);
  // words holds one word per instruction of the function.
  EXPECT_EQ(a.words.size(), (a.function->end - a.function->address) / 4);
  // The lwzx is the fourth instruction of the dispatch sequence, index 3.
  EXPECT_EQ(a.ops[3], Op::lwzx);
  EXPECT_EQ(a.function, &loaded_->function("sized"));
}

TEST_F(Tables, UnsizedStopsAtTheFirstEntryOutsideTheFunction) {
  const FunctionAnalysis a = loaded_->analyze("unsized");
  // table_unsized has no .size, so reading stops at its fourth word, s0, which lies in another
  // function; the fifth word is not included.
  EXPECT_EQ(a.jump_tables.at(dispatch_bctr("unsized")), (JumpTable{at("table_unsized"), {at("u0"), at("u1"), at("u0")}}));
  EXPECT_EQ(a.labels, (Labels{at("u0"), at("u1")}));
  // Ending an unsized table is not a drop, so it gives no warning.
  EXPECT_TRUE(a.warnings.empty());
}

TEST_F(Tables, NoTable) {
  // Objects of 3 and 0 bytes, bases that differ between paths, and a count register not
  // loaded straight from the lwzx: each bctr stays for the runtime.
  const std::pair<const char*, uint32_t> cases[] = {
      {"tiny", dispatch_bctr("tiny")},
      {"empty", dispatch_bctr("empty")},
      {"twopaths", at("twopaths") + 40},
      {"indirect", dispatch_bctr("indirect")},
  };
  for (const auto& [name, bctr] : cases) {
    const FunctionAnalysis a = loaded_->analyze(name);
    EXPECT_TRUE(a.jump_tables.empty()) << name;
    EXPECT_EQ(a.warnings, std::vector<std::string>{unresolved(bctr)}) << name;
    // The unresolved bctr is still decoded, as bcctr, the instruction bctr is shorthand for.
    EXPECT_EQ(a.ops[(bctr - a.function->address) / 4], Op::bcctr) << name;
  }
}

TEST_F(Tables, BaseFromThePredecessorBlock) {
  const FunctionAnalysis a = loaded_->analyze("pred");
  // pred's bctr is its ninth instruction, 8 x 4 = 32 bytes in.
  const uint32_t bctr = at("pred") + 32;
  EXPECT_EQ(a.jump_tables.at(bctr), (JumpTable{at("table_pred"), {at("p0"), at("p1")}}));
  // pred + 20 is the slwi labelled 1 in the source, the bgt target that both paths reach.
  EXPECT_EQ(a.labels, (Labels{at("pred") + 20, at("p0"), at("p1")}));
  EXPECT_TRUE(a.warnings.empty());
}

TEST_F(Tables, ConfiguredTable) {
  recomp::Config config;
  // configured is lwz, mtctr, bctr, so its bctr is at offset 8; the base comes from memory, so
  // only configuration can give it a table.
  const uint32_t bctr = at("configured") + 8;
  config.jump_tables = {
      {bctr, at("table_pred"), 2},            // replaced by the next entry
      {bctr, at("cfg_table"), 4},
      {dispatch_bctr("sized"), at("cfg_table"), 1},  // another function's bctr
  };
  recomp::Program program;
  // The configured tables take effect only through a Program built with this config.
  ASSERT_TRUE(program.build(loaded_->dol, &loaded_->symbols, config, nullptr));
  const FunctionAnalysis a = program.analyze(*program.function_at(at("configured")));
  ASSERT_EQ(a.jump_tables.size(), 1u);
  // The four words give c0, c1 and _start; c1 + 1 is dropped with a warning, and _start lies
  // outside the function, so it stays a target without a label.
  EXPECT_EQ(a.jump_tables.at(bctr), (JumpTable{at("cfg_table"), {at("c0"), at("c1"), at("_start")}}));
  EXPECT_EQ(a.labels, (Labels{at("c0"), at("c1")}));
  EXPECT_EQ(a.warnings, std::vector<std::string>{dropped(at("cfg_table"), at("c1") + 1)});
  expect_consistent(a);

  // A configured table suppresses the search for its bctr.
  const FunctionAnalysis sized = program.analyze(*program.function_at(at("sized")));
  // Count 1 gives just c0, which lies in configured, so sized gets no labels, and table_sized with
  // its two warnings no longer appears.
  EXPECT_EQ(sized.jump_tables.at(dispatch_bctr("sized")), (JumpTable{at("cfg_table"), {at("c0")}}));
  EXPECT_TRUE(sized.labels.empty());
  EXPECT_TRUE(sized.warnings.empty());
}

// Register tracking: each memory instruction in access carries the kind expected from the
// addresses built in registers before it.
constexpr const char* kFlow = R"(
  .text
  .globl _start
  .type _start, @function
_start:
  blr
  .size _start, . - _start

  .type access, @function
access:
  lis 4, 0xCC00
  ori 4, 4, 0x8000
  lwzx 3, 0, 4          # GatherPipe
  stw 0, 8(31)          # Checked
  lwz 0, 8(1)           # Ram
  lwz 5, 0x10(13)       # Ram; Mmio with r13 = 0xCC006000
  lwz 5, 0x10(2)        # Ram; Mmio with r2 = 0xC8000000
  lwz 13, 0(3)          # Checked
  lwz 6, 0x10(13)       # Ram
  lis 7, 0x8000
  lwz 8, 0x100(7)       # Ram
  lis 9, 0xC800
  stw 8, 0(9)           # Mmio
  lis 10, 0xE000
  stw 8, 0x4000(10)     # Checked
  stwx 8, 9, 11         # Checked: a known base alone never gives Mmio
  stwx 8, 7, 11         # Ram: a known base in main memory
  stwx 8, 11, 7         # Ram: a known index in main memory
  lbzx 8, 1, 11         # Ram
  lbzx 8, 11, 13        # Ram
  lbzx 8, 11, 12        # Checked
  dcbz 0, 7             # Ram
  lwzu 8, 4(7)          # Ram; r7 is unknown afterwards
  lwz 8, 0(7)           # Checked
  .long 0xE0290008      # psq_l f1,8(r9),0,0: Mmio
  lis 12, 0x00CC
  ori 12, 12, 0x0080
  rlwinm 12, 12, 8, 0, 23
  lwz 8, 0(12)          # GatherPipe (0xCC008000)
  xoris 12, 12, 0x4C00
  lwz 8, 0(12)          # Ram (0x80008000)
  mr 11, 12
  oris 11, 11, 0x4C00
  stw 8, 0(11)          # GatherPipe
  xori 11, 11, 0x8000
  stw 8, 0(11)          # Mmio (0xCC000000)
  addis 11, 11, -0x4C00
  stw 8, 0(11)          # Ram (0x80000000)
  blr
  .size access, . - access

  .type calls, @function
calls:
  lis 31, 0xCC00
  lis 3, 0xCC00
  lis 12, 0xCC00
  lis 14, 0xCC00
  bl helper
  lwz 5, 0x3000(31)     # Mmio: r31 survives the call
  lwz 6, 0x3000(3)      # Checked
  lwz 7, 0x3000(12)     # Checked
  lwz 7, 0x3000(14)     # Mmio
  mtctr 7
  bctrl                 # a call: no table, no warning
  lwz 8, 0(31)          # Mmio
  lwz 8, 0(12)          # Checked
  blr
  .size calls, . - calls

  .type helper, @function
helper:
  blr
  .size helper, . - helper

  # The value that comes back round the loop differs from the one before it.
  .type loop, @function
loop:
  lis 9, 0x8000
  lis 10, 0xCC00
1:
  lwz 0, 0(9)           # Checked
  lwz 0, 0(10)          # Mmio: the same value on both edges
  lis 9, 0xCC00
  bdnz 1b
  blr
  .size loop, . - loop

  .type bad, @function
bad:
  .long 0
  blr
  .size bad, . - bad
)";

TEST(Analysis, AccessKindsAndKnownRegisters) {
  testing_support::TempDir dir;
  std::string log;
  auto loaded = model_testing::build_and_load(dir.path(), "flow", {{"flow.S", kFlow}}, {}, &log);
  ASSERT_TRUE(loaded) << log;

  const std::vector<AccessKind> access = {
      kGp,  kChecked, kRam, kRam, kRam, kChecked, kRam, kRam, kMmio, kChecked, kChecked, kRam, kRam,
      kRam, kRam, kChecked, kRam, kRam, kChecked, kMmio, kGp, kRam, kGp, kMmio, kRam,
  };
  FunctionAnalysis a = loaded->analyze("access");
  // Register values come from traced arithmetic, e.g. lis 12,0x00CC and ori 0x0080 give
  // 0x00CC0080, rlwinm by 8 keeping the top 24 bits gives 0xCC008000, and xoris 0x4C00 turns that
  // into 0x80008000.
  EXPECT_EQ(kinds(a), access);
  EXPECT_TRUE(a.labels.empty());
  EXPECT_TRUE(a.warnings.empty());

  // With the small-data bases configured, r13 and r2 hold them until overwritten.
  recomp::Config sda;
  sda.sda_base = 0xCC006000;
  sda.sda2_base = 0xC8000000;
  recomp::Program program;
  ASSERT_TRUE(program.build(loaded->dol, &loaded->symbols, sda, nullptr));
  std::vector<AccessKind> with_sda = access;
  // Indices 3 and 4 are the loads through r13 and r2; index 6 stays Ram because the load into r13
  // at index 5 replaced the configured base.
  with_sda[3] = kMmio;
  with_sda[4] = kMmio;
  EXPECT_EQ(kinds(program.analyze(*program.function_at(loaded->address.at("access")))), with_sda);

  a = loaded->analyze("calls");
  // r31 and r14 keep their values across bl and bctrl while r3 and r12 are forgotten, following
  // the PowerPC ABI, where r14 to r31 are nonvolatile.
  EXPECT_EQ(kinds(a), (std::vector<AccessKind>{kMmio, kChecked, kChecked, kMmio, kMmio, kChecked}));
  EXPECT_TRUE(a.jump_tables.empty());
  EXPECT_TRUE(a.warnings.empty());
  EXPECT_TRUE(a.labels.empty());

  a = loaded->analyze("loop");
  // r9 is 0x80000000 on entry but 0xCC000000 on the back edge, so the merged value is unknown and
  // the load is Checked; r10 is 0xCC000000 on both edges.
  EXPECT_EQ(kinds(a), (std::vector<AccessKind>{kChecked, kMmio}));
  // loop + 8 is the bdnz target, the first lwz after the two lis.
  EXPECT_EQ(a.labels, Labels{loaded->address.at("loop") + 8});

  a = loaded->analyze("bad");
  EXPECT_EQ(a.ops[0], Op::invalid);
  // A zero word decodes as invalid and yields a warning naming the word and its address.
  EXPECT_EQ(a.warnings, std::vector<std::string>{"invalid instruction 00000000 at " + hex(loaded->address.at("bad"))});
}

// Nine tables, each reachable only through the one before: one is found per round. The
// eighth, found in the last round, still gets its targets as labels and successors; the
// ninth is left to the runtime.
TEST(Analysis, TablesFoundRoundByRound) {
  // Block tK loads ctK's address into r12 and branches to bK, which dispatches through it; ctK
  // holds the single word t(K+1), and t1 shares _start's address.
  std::string source = "  .text\n  .globl _start\n  .type _start, @function\n_start:\n";
  for (int k = 1; k <= 9; ++k) {
    const std::string n = std::to_string(k);
    source += "t" + n + ":\n  lis 12, ct" + n + "@ha\n  addi 12, 12, ct" + n + "@l\n  b b" + n + "\nb" + n +
              ":\n  slwi 0, 3, 2\n  lwzx 0, 12, 0\n  mtctr 0\n  bctr\n";
  }
  // t10 ends the function with blr, and each ctK is a four-byte object, so each table has exactly
  // one entry.
  source += "t10:\n  blr\n  .size _start, . - _start\n  .data\n";
  for (int k = 1; k <= 9; ++k) {
    const std::string n = std::to_string(k);
    source += "  .type ct" + n + ", @object\nct" + n + ":\n  .long t" + std::to_string(k + 1) + "\n  .size ct" + n + ", 4\n";
  }
  testing_support::TempDir dir;
  std::string log;
  auto loaded = model_testing::build_and_load(dir.path(), "chain", {{"chain.S", source}}, {}, &log);
  ASSERT_TRUE(loaded) << log;
  auto at = [&](const std::string& s) { return loaded->address.at(s); };

  const FunctionAnalysis a = loaded->analyze("_start");
  std::map<uint32_t, JumpTable> tables;
  Labels labels;
  for (int k = 1; k <= 8; ++k) {
    const std::string n = std::to_string(k);
    // In each bK the bctr follows slwi, lwzx and mtctr, so it sits at bK + 12.
    tables[at("b" + n) + 12] = JumpTable{at("ct" + n), {at("t" + std::to_string(k + 1))}};
  }
  // Every bK is a direct branch target and gets a label; t2 to t9 are labelled as table targets,
  // but t10 is not, since ct9 is never resolved.
  for (int k = 1; k <= 9; ++k) labels.insert(at("b" + std::to_string(k)));
  for (int k = 2; k <= 9; ++k) labels.insert(at("t" + std::to_string(k)));
  EXPECT_EQ(a.jump_tables.size(), 8u);
  for (const auto& [bctr, table] : tables) EXPECT_EQ(a.jump_tables.at(bctr), table) << hex(bctr);
  EXPECT_EQ(a.labels, labels);
  EXPECT_EQ(a.warnings, std::vector<std::string>{unresolved(at("b9") + 12)});
  // The ninth block is reached through the eighth table, so its base is known.
  EXPECT_EQ(a.access.at(at("b9") + 4), kRam);
  expect_consistent(a);
}

// Tables in a hand-made executable: the 1024-entry limit, a misaligned entry ending an
// unsized table, and configured tables with unreadable words and a count of 0.
TEST(Analysis, TableLimits) {
  // Six instructions at 0x80003100, with 1100 data words at kTable, the address that lis
  // r12,0x8010 with addi 0 builds.
  const uint32_t kTable = 0x80100000;
  std::vector<uint32_t> text = {
      0x3D808010,  // lis r12,0x8010
      0x398C0000,  // addi r12,r12,0
      0x7C0C182E,  // lwzx r0,r12,r3
      0x7C0903A6,  // mtctr r0
      0x4E800420,  // bctr
      0x4E800020,  // blr
  };
  // 0x80003100 + 20 is the blr, the only in-function address the table words point to.
  const uint32_t target = 0x80003114;
  std::vector<uint32_t> data(1100, target);
  recomp::Config config;
  // With no symbols given, the function is declared here as 24 bytes, six words.
  config.functions = {{0x80003100, 24, "f"}};

  recomp::Dol dol = model_testing::make_dol(text, 0x80003100, data, kTable);
  recomp::Program program;
  ASSERT_TRUE(program.build(dol, nullptr, config, nullptr));
  FunctionAnalysis a = program.analyze(program.functions[0]);
  // Without an object size, reading would run through all 1100 equal words, so the search is
  // capped at 1024 entries.
  EXPECT_EQ(a.jump_tables.at(0x80003110).targets.size(), 1024u);
  EXPECT_EQ(a.labels, Labels{target});

  // A word two bytes past target is not a multiple of four, so the unsized table ends before it,
  // after five entries and without a warning.
  data[5] = target + 2;
  dol = model_testing::make_dol(text, 0x80003100, data, kTable);
  ASSERT_TRUE(program.build(dol, nullptr, config, nullptr));
  a = program.analyze(program.functions[0]);
  EXPECT_EQ(a.jump_tables.at(0x80003110).targets, std::vector<uint32_t>(5, target));
  EXPECT_TRUE(a.warnings.empty());

  // A configured table ends where its section ends (one that reaches past it is refused
  // when the program is built); a count of 0 gives an empty table, which still resolves
  // the bctr.
  config.jump_tables = {{0x80003110, kTable + 1100 * 4 - 4, 1}};
  ASSERT_TRUE(program.build(dol, nullptr, config, nullptr));
  a = program.analyze(program.functions[0]);
  // The configured word is the section's last, kTable + 1100 x 4 - 4, which holds target.
  EXPECT_EQ(a.jump_tables.at(0x80003110).targets, std::vector<uint32_t>{target});
  config.jump_tables = {{0x80003110, kTable + 1100 * 4 - 4, 3}};
  // A count of 3 from that word would need two words past the section, so build refuses it.
  EXPECT_FALSE(program.build(dol, nullptr, config, nullptr));
  config.jump_tables = {{0x80003110, kTable, 0}};
  ASSERT_TRUE(program.build(dol, nullptr, config, nullptr));
  a = program.analyze(program.functions[0]);
  // An empty configured table leaves no labels and, unlike a failed search, no unresolved warning.
  EXPECT_TRUE(a.jump_tables.at(0x80003110).targets.empty());
  EXPECT_TRUE(a.labels.empty());
  EXPECT_TRUE(a.warnings.empty());
}

// A compiled program: labels are exactly the in-function targets of the branches without
// link that objdump shows, every memory instruction has a kind, and the kinds follow the
// addresses the code uses.
TEST(Analysis, CompiledProgramAgainstObjdump) {
  // gp_write and mmio_read use fixed addresses, deref reads through an unknown pointer and bump
  // changes a global; the checks at the end expect GatherPipe, Mmio, Checked and Ram for them.
  const char* source = R"(
int counter;
int values[64];
__attribute__((noinline)) void gp_write(unsigned v) { *(volatile unsigned*)0xCC008000 = v; }
__attribute__((noinline)) unsigned mmio_read(void) { return *(volatile unsigned*)0xCC003000; }
__attribute__((noinline)) int deref(int* p) { return *p; }
__attribute__((noinline)) void bump(void) { counter++; }
__attribute__((noinline)) int pick(int x) {
  switch (x) {
    case 0: return values[3];
    case 1: return values[7] + 1;
    case 2: return counter;
    case 3: return deref(&values[x]);
    case 4: return 17;
    default: return -1;
  }
}
__attribute__((noinline)) int loops(int n) {
  int s = 0;
  for (int i = 0; i < n; ++i) {
    if (values[i & 63] > 3) s += values[i & 63]; else s -= pick(i);
    while (s > 1000) s /= 3;
  }
  return s;
}
void _start(void) {
  bump();
  gp_write(mmio_read());
  loops(counter);
  for (;;) {}
}
)";
  testing_support::TempDir dir;
  std::string log;
  // -fno-jump-tables makes the compiler lower the switch to compares and branches, so no function
  // should contain a table or an unresolved bctr.
  auto loaded = model_testing::build_and_load(dir.path(), "prog", {{"prog.c", source}}, {}, &log, {"-fno-jump-tables"});
  ASSERT_TRUE(loaded) << log;
  const auto dump = model_testing::objdump(loaded->elf);
  ASSERT_FALSE(dump.empty());

  for (const recomp::Function& f : loaded->program.functions) {
    SCOPED_TRACE(f.name);
    const FunctionAnalysis a = loaded->program.analyze(f);
    Labels labels;
    std::set<uint32_t> memory;
    for (const auto& ins : dump) {
      if (ins.address < f.address || ins.address >= f.end) continue;
      // The analysis must hold the same word objdump decoded at each address in the function.
      EXPECT_EQ(a.words[(ins.address - f.address) / 4], ins.word);
      // The low bit of a branch word is its link bit, so only branches without link whose target
      // lies in the function are expected as labels.
      if (ins.has_target && !(ins.word & 1) && ins.target >= f.address && ins.target < f.end) labels.insert(ins.target);
      const std::string& m = ins.mnemonic;
      // Memory instructions are picked by mnemonic: loads begin with l except li and lis, stores
      // begin with st, plus dcbz.
      if ((m[0] == 'l' && m != "li" && m != "lis") || m.rfind("st", 0) == 0 || m == "dcbz") memory.insert(ins.address);
    }
    EXPECT_EQ(a.labels, labels);
    std::set<uint32_t> classified;
    for (const auto& [address, kind] : a.access) classified.insert(address);
    // Every memory instruction, and nothing else, must have a kind.
    EXPECT_EQ(classified, memory);
    EXPECT_TRUE(a.warnings.empty());
    EXPECT_TRUE(a.jump_tables.empty());
  }

  // Requires at least one access in the function and the given kind on each of them.
  auto only = [&](const char* name, AccessKind kind) {
    const FunctionAnalysis a = loaded->analyze(name);
    ASSERT_FALSE(a.access.empty()) << name;
    for (const auto& [address, k] : a.access) EXPECT_EQ(k, kind) << name << " at " << hex(address);
  };
  only("gp_write", kGp);
  only("mmio_read", kMmio);
  only("deref", kChecked);
  only("bump", kRam);
}

}  // namespace
