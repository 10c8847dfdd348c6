// The statements of the function emitter, one table per kind of statement, each case a small
// program built from instruction words.
#include "recomp/emit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixture.h"

namespace {

using emit_testing::dangling_gotos;
using emit_testing::Fixture;
using emit_testing::kText;
using emit_testing::lines_of;
using emit_testing::Words;

// The blr word, appended to most cases so that each function ends in a return.
constexpr uint32_t kBlr = 0x4E800020;
// The nop word; the first statement cases show it emitted as an ori of r0 into r0 with 0.
constexpr uint32_t kNop = 0x60000000;

// Encodes an unconditional relative branch. The displacement keeps its field bits with the two low
// bits cleared, so a negative offset wraps: b(kText + 4, kText) is 0x48000000 | (0xFFFFFFFC &
// 0x03FFFFFC) = 0x4BFFFFFC.
uint32_t b(uint32_t from, uint32_t to, bool link = false) {
  return 0x48000000u | ((to - from) & 0x03FFFFFCu) | (link ? 1u : 0u);
}
// Encodes a conditional branch with a 16-bit displacement field, bo shifted to bit 21 and bi to
// bit 16. For example, bc(4, 2, kText + 4, kText) is 0x40000000 | 0x00800000 | 0x00020000 | 0xFFFC
// = 0x4082FFFC. In both encoders, link sets the low bit.
uint32_t bc(uint32_t bo, uint32_t bi, uint32_t from, uint32_t to, bool link = false) {
  return 0x40000000u | bo << 21 | bi << 16 | ((to - from) & 0xFFFCu) | (link ? 1u : 0u);
}

// True when expected appears in lines as consecutive lines.
bool has_lines(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  // std::search finds a contiguous run of whole, equal lines, so indentation must match and any
  // line in between breaks the match.
  return std::search(lines.begin(), lines.end(), expected.begin(), expected.end()) != lines.end();
}

// One function at 0x80003100 made of words, emitted.
std::string emit_one(const std::vector<uint32_t>& words, const std::function<void(recomp::Config&)>& setup = {}) {
  Fixture f;
  // The size covers exactly the given words, so the function spans all of them and no more.
  f.config.functions.push_back({kText, static_cast<uint32_t>(words.size() * 4), "alpha"});
  // Runs before build so the config change reaches the analysis as well as the emitter.
  if (setup) setup(f.config);
  f.build({{kText, words}});
  return f.emit(kText);
}

// words before the last prepare register state, as in the gather-pipe and hardware-register cases
// whose final access class depends on them. statement is the exact emitted line without its
// indentation.
struct StatementCase {
  const char* what;
  std::vector<uint32_t> words;  // the last one is the instruction under test
  const char* statement;
};

TEST(EmitInstructions, OneStatementPerCategoryWithTheLayoutsOperands) {
  // Memory cases differ in how the base register is known: r1, an unknown r31, or an address set
  // up by the preceding words. A nop before the trap and the invalid word puts them at 0x80003104,
  // the address their statements carry.
  const StatementCase cases[] = {
      {"compute, signed immediate", {0x3861FFF0}, "::ppc::op::addi(ctx, 3, 1, -16);"},
      {"compute, unsigned immediate 0", {0x60000000}, "::ppc::op::ori(ctx, 0, 0, 0x0);"},
      {"compute, oe and rc", {0x7C642A15}, "::ppc::op::add(ctx, 3, 4, 5, 0, 1);"},
      {"compute, oe set", {0x7C642C51}, "::ppc::op::subf(ctx, 3, 4, 5, 1, 1);"},
      {"compute, mask", {0x7D8FF120}, "::ppc::op::mtcrf(ctx, 0xFF, 12);"},
      {"compute, no operands", {0x7C0004AC}, "::ppc::op::sync(ctx);"},
      {"compute, A_FABC passes frD, frA, frC, frB", {0xFC2220FA}, "::ppc::op::fmadd(ctx, 1, 2, 3, 4, 0);"},
      {"paired single, A_FABC", {0x102220FA}, "::ppc::op::ps_madd(ctx, 1, 2, 3, 4, 0);"},
      {"compute, uimm 0x8000", {0x70838000}, "::ppc::op::andi_rc(ctx, 3, 4, 0x8000);"},
      {"compute, simm -32768", {0x38638000}, "::ppc::op::addi(ctx, 3, 3, -32768);"},
      {"compute, rotate fields", {0x5483298F}, "::ppc::op::rlwinm(ctx, 3, 4, 5, 6, 7, 1);"},
      {"memory through r1", {0x9421FFF0}, "::ppc::op::stwu<::ppc::Mem::Ram>(ctx, base, 1, 1, -16);"},
      {"memory through an unknown register", {0x807F0008}, "::ppc::op::lwz<::ppc::Mem::Checked>(ctx, base, 3, 31, 8);"},
      {"quantized load, negative displacement", {0xE0215FF8},
       "::ppc::op::psq_l<::ppc::Mem::Ram>(ctx, base, 1, 1, -8, 0, 5);"},
      {"store to the gather pipe", {0x3C80CC00, 0x60848000, 0x90640000},
       "::ppc::op::stw<::ppc::Mem::GatherPipe>(ctx, base, 3, 4, 0);"},
      {"indexed load of a hardware register", {0x3C80CC00, 0x60843000, 0x7C60202E},
       "::ppc::op::lwzx<::ppc::Mem::Mmio>(ctx, base, 3, 0, 4);"},
      {"cache block zero", {0x7C001FEC}, "::ppc::op::dcbz<::ppc::Mem::Checked>(ctx, base, 0, 3);"},
      {"system, special register by number", {0x7C0802A6}, "::ppc::op::mfspr(ctx, base, 0, 8);"},
      {"system, mtctr", {0x7C0903A6}, "::ppc::op::mtspr(ctx, base, 9, 0);"},
      {"system, mtmsr", {0x7C600124}, "::ppc::op::mtmsr(ctx, base, 3);"},
      {"trap with its address", {kNop, 0x0FE00000}, "::ppc::op::twi(ctx, base, 0x80003104u, 31, 0, 0);"},
      {"invalid word", {kNop, 0x00000000}, "::ppc::fatal(\"invalid instruction 0x00000000u at 0x80003104u\");"},
  };
  for (const StatementCase& c : cases) {
    // Appending blr ends each function in a return, so the word under test is never the last
    // instruction.
    std::vector<uint32_t> words = c.words;
    words.push_back(kBlr);
    const std::string text = emit_one(words);
    // Statements inside the function body are indented by two spaces.
    EXPECT_TRUE(has_lines(lines_of(text), {std::string("  ") + c.statement})) << c.what << "\n" << text;
  }
}

// Exact output for a lone blr: a header comment with the byte range, the implementation with a
// trace call and one commented instruction, then the weak wrapper that calls __imp__leaf.
TEST(EmitFrame, SingleReturnIsTheWholeFrame) {
  Fixture f;
  f.config.functions.push_back({kText, 4, "leaf"});
  f.build({{kText, {kBlr}}});
  EXPECT_EQ(f.emit(kText),
            "// 80003100 - 80003104\n"
            "PPC_FUNC_IMPL(__imp__leaf) {\n"
            "  PPC_TRACE_ENTER(0x80003100u);\n"
            "  // 80003100: blr\n"
            "  return;\n"
            "}\n"
            "PPC_WEAK_FUNC(leaf) { __imp__leaf(ctx, base); }\n\n");
}

// __init gets its name appended to the range, while plain and empty names do not. Newline,
// carriage return, tab, control bytes and backslash are escaped, so the name cannot end the
// comment line early.
TEST(EmitFrame, NameInTheHeaderCommentOnlyWhenItDiffersAndNeverLeavesTheComment) {
  const struct {
    const char* name;
    const char* header;
  } cases[] = {
      {"__init", "// 80003100 - 80003104 (__init)"},
      {"plain", "// 80003100 - 80003104"},
      {"", "// 80003100 - 80003104"},
      {"a\nb\rc\td\x01\x7F", "// 80003100 - 80003104 (a\\nb\\rc\\td\\x01\\x7F)"},
      {"ends\\", "// 80003100 - 80003104 (ends\\\\)"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.config.functions.push_back({kText, 4, c.name});
    f.build({{kText, {kBlr}}});
    const std::vector<std::string> lines = lines_of(f.emit(kText));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.header);
    // rfind with position 0 tests a prefix: the second line must begin the implementation, so no
    // character in the name split the header.
    EXPECT_EQ(lines[1].rfind("PPC_FUNC_IMPL(__imp__", 0), 0u) << c.name;
  }
}

TEST(EmitFrame, LabelLineComesUnindentedBeforeTheComment) {
  // With interrupt checks off the backward b becomes a bare goto, and the label line sits at
  // column zero above the instruction's comment.
  const std::string text = emit_one({kNop, b(kText + 4, kText)}, [](recomp::Config& c) { c.interrupt_checks = false; });
  EXPECT_TRUE(has_lines(lines_of(text), {"loc_80003100:", "  // 80003100: nop", "  ::ppc::op::ori(ctx, 0, 0, 0x0);",
                                         "  // 80003104: b 0x80003100", "  goto loc_80003100;", "}"}))
      << text;
}

TEST(EmitFrame, CommentIsCutAt127Characters) {
  // Two spaces of indentation plus at most 127 characters of comment text.
  for (const std::string& line : lines_of(emit_one({0xFC2220FA, kBlr})))
    EXPECT_LE(line.size(), 2u + 127u);
}

// lines must appear consecutively. has_statement says whether the instruction's own statement is
// still emitted next to the hook call.
struct HookCase {
  const char* what;
  recomp::Hook hook;
  uint32_t word;
  std::vector<std::string> lines;
  bool has_statement;
};

TEST(EmitHooks, CallReturnAndSkip) {
  const std::string statement = "  ::ppc::op::addi(ctx, 3, 1, -16);";
  // Hook fields read as address, name, whether the hook replaces the instruction, and whether it
  // returns after the call. A replacing hook also stands in for an invalid word.
  const HookCase cases[] = {
      {"hook before the instruction", {kText, "on_add", false, false}, 0x3861FFF0,
       {"  // 80003100: addi r3, r1, -0x10", "  on_add(ctx, base);", statement}, true},
      {"hook in place of the instruction", {kText, "on_add", true, false}, 0x3861FFF0,
       {"  // 80003100: addi r3, r1, -0x10", "  on_add(ctx, base);", "  // 80003104: blr"}, false},
      {"hook that returns", {kText, "on_add", false, true}, 0x3861FFF0,
       {"  // 80003100: addi r3, r1, -0x10", "  on_add(ctx, base);", "  return;", "  // 80003104: blr"}, false},
      {"hook in place of an invalid word", {kText, "patched", true, false}, 0,
       {"  // 80003100: .long 0x00000000", "  patched(ctx, base);", "  // 80003104: blr"}, false},
  };
  for (const HookCase& c : cases) {
    const std::string text = emit_one({c.word, kBlr}, [&](recomp::Config& config) { config.hooks[kText] = c.hook; });
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_TRUE(has_lines(lines, c.lines)) << c.what << "\n" << text;
    EXPECT_EQ(has_lines(lines, {statement}), c.has_statement) << c.what;
    // No case may fall back to the fatal call, not even the invalid word, because its hook
    // replaces it.
    EXPECT_EQ(text.find("::ppc::fatal"), std::string::npos) << c.what;
  }
}

TEST(EmitHooks, AHookThatReturnsOnTheLastInstructionEndsTheFunctionAndASkippedJumpFallsThrough) {
  // The returning hook sits on the second and last nop, so control never passes the end and no
  // fall-through tail is emitted.
  const std::string returns = emit_one({kNop, kNop}, [](recomp::Config& c) { c.hooks[kText + 4] = {kText + 4, "h", false, true}; });
  EXPECT_EQ(returns.find("falls through"), std::string::npos) << returns;
  // Replacing the closing backward b removes the only jump, so control would run past the end, and
  // the emitter adds a fall-through to 0x80003108.
  const std::string skipped =
      emit_one({kNop, b(kText + 4, kText)}, [](recomp::Config& c) { c.hooks[kText + 4] = {kText + 4, "h", true, false}; });
  EXPECT_TRUE(has_lines(lines_of(skipped), {"  h(ctx, base);", "  // falls through to 0x80003108u"})) << skipped;
}

// Branch statements. Unless a case says otherwise the function under test is "alpha" at
// 0x80003100, and "beta" (a blr) starts at 0x80003200; "__init" sits at 0x80003300.
struct BranchCase {
  const char* what;
  std::vector<uint32_t> words;
  std::vector<std::string> lines;
  // Runs before build to change interrupt checks or other config for one case only.
  std::function<void(recomp::Config&)> setup = {};
  bool entry_state = false;  // whether entry_lr and entry_sp are declared
};

std::string emit_in_program(const BranchCase& c) {
  Fixture f;
  // alpha's size covers its words, and beta and __init are single-blr functions. __init is marked
  // exception-return, so a call to it is followed by a return check.
  f.config.functions.push_back({kText, static_cast<uint32_t>(c.words.size() * 4), "alpha"});
  f.config.functions.push_back({0x80003200, 4, "beta"});
  f.config.functions.push_back({0x80003300, 4, "__init"});
  f.config.exception_return.insert("__init");
  if (c.setup) c.setup(f.config);
  f.build({{kText, c.words}, {0x80003200, {kBlr}}, {0x80003300, {kBlr}}});
  return f.emit(kText);
}

TEST(EmitBranches, StatementsOfEveryBranchForm) {
  // Declared at function entry only when the function hands a jump to the runtime, which takes
  // entry_lr and entry_sp; the loop below checks this for each case.
  const std::string entry_lr = "  const ::ppc::u32 entry_lr = ctx.lr;";
  // Backward branches, including a branch to itself, poll interrupts before the goto, and forward
  // ones never do. A bl or bcl to the next instruction only sets lr and calls nothing. A b to
  // another function becomes a call followed by return, and a target in no function goes to
  // ::ppc::call or ::ppc::jump.
  const BranchCase cases[] = {
      {"blr", {kBlr}, {"  return;"}},
      {"beqlr", {0x4D820020, kBlr}, {"  if (::ppc::bc_cond(ctx, 12, 2)) return;"}},
      {"backward b with interrupt checks", {kNop, b(kText + 4, kText)},
       {"  ::ppc::check_interrupts(ctx, base); goto loc_80003100;"}},
      {"backward b without interrupt checks", {kNop, b(kText + 4, kText)}, {"  goto loc_80003100;"},
       [](recomp::Config& c) { c.interrupt_checks = false; }},
      {"b to itself is backward", {b(kText, kText)}, {"  ::ppc::check_interrupts(ctx, base); goto loc_80003100;"}},
      {"forward b never checks", {b(kText, kText + 8), kNop, kBlr}, {"  goto loc_80003108;"}},
      {"conditional backward bc", {kNop, bc(4, 2, kText + 4, kText), kBlr},
       {"  if (::ppc::bc_cond(ctx, 4, 2)) { ::ppc::check_interrupts(ctx, base); goto loc_80003100; }"}},
      {"bdnz to itself", {0x42000000, kBlr},
       {"  if (::ppc::bc_cond(ctx, 16, 0)) { ::ppc::check_interrupts(ctx, base); goto loc_80003100; }"}},
      {"bl to an exception-return function", {kNop, b(kText + 4, 0x80003300, true), kBlr},
       {"  ctx.lr = 0x80003108u;", "  f_init_80003300(ctx, base); if (ctx.exception_return) return;"}},
      {"bl to no function", {b(kText, 0x80004000, true), kBlr},
       {"  ctx.lr = 0x80003104u;", "  ::ppc::call(ctx, base, 0x80004000u);"}},
      {"bl to a function", {b(kText, 0x80003200, true), kBlr}, {"  ctx.lr = 0x80003104u;", "  beta(ctx, base);"}},
      {"bl to the next instruction", {b(kText, kText + 4, true), kBlr},
       {"  // 80003100: bl 0x80003104", "  ctx.lr = 0x80003104u;", "  // 80003104: blr"}},
      {"bcl 20,31 to the next instruction", {bc(20, 31, kText, kText + 4, true), kBlr},
       {"  { const bool taken = true; ctx.lr = 0x80003104u; (void)taken; }", "  // 80003104: blr"}},
      {"conditional bcl to the next instruction", {bc(16, 0, kText, kText + 4, true), kBlr},
       {"  { const bool taken = ::ppc::bc_cond(ctx, 16, 0); ctx.lr = 0x80003104u; (void)taken; }", "  // 80003104: blr"}},
      {"conditional bcl to a function", {bc(12, 2, kText, 0x80003200, true), kBlr},
       {"  { const bool taken = ::ppc::bc_cond(ctx, 12, 2); ctx.lr = 0x80003104u; if (taken) { beta(ctx, base); } }"}},
      {"b out to no function", {b(kText, 0x80004000)},
       {entry_lr, "  const ::ppc::u32 entry_sp = ctx.gpr[1];", "  // 80003100: b 0x80004000",
        "  ::ppc::jump(ctx, base, 0x80004000u, entry_lr, entry_sp); return;"},
       {}, true},
      {"b to a function is a tail call", {b(kText, 0x80003200)}, {"  beta(ctx, base); return;"}},
      {"conditional bc out of the function", {bc(12, 2, kText, 0x80003200), kBlr},
       {"  if (::ppc::bc_cond(ctx, 12, 2)) { beta(ctx, base); return; }"}},
      {"bctrl", {0x4E800421, kBlr},
       {"  { const bool taken = true; const ::ppc::u32 target = ctx.ctr & ~3u; ctx.lr = 0x80003104u; "
        "if (taken) ::ppc::call(ctx, base, target); }"}},
      {"bclrl conditional", {0x4D820021, kBlr},
       {"  { const bool taken = ::ppc::bc_cond(ctx, 12, 2); const ::ppc::u32 target = ctx.lr & ~3u; "
        "ctx.lr = 0x80003104u; if (taken) ::ppc::call(ctx, base, target); }"}},
      {"bctr without a table", {0x4E800420},
       {"  ::ppc::jump(ctx, base, ctx.ctr & ~3u, entry_lr, entry_sp); return;"}, {}, true},
      {"bnectr without a table", {0x4C820420, kBlr},
       {"  if (::ppc::bcctr_cond(ctx, 4, 2)) { ::ppc::jump(ctx, base, ctx.ctr & ~3u, entry_lr, entry_sp); return; }"},
       {}, true},
      {"sc", {0x44000002, kBlr}, {"  ::ppc::g_hooks.syscall(ctx, base, 0x80003100u);"}},
      {"rfi", {0x4C000064}, {"  ::ppc::g_hooks.rfi(ctx, base, 0x80003100u); return;"}},
  };
  // Each case checks its expected run of lines, whether entry state was declared, and that every
  // goto has its label.
  for (const BranchCase& c : cases) {
    const std::string text = emit_in_program(c);
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_TRUE(has_lines(lines, c.lines)) << c.what << "\n" << text;
    EXPECT_EQ(has_lines(lines, {entry_lr}), c.entry_state) << c.what << "\n" << text;
    EXPECT_EQ(dangling_gotos(text), "") << c.what;
  }
}

TEST(EmitBranches, FallThroughTails) {
  // f1 spans 8 bytes and f2 follows at kText + 8. A last instruction that can continue, such as a
  // conditional branch or a call, gets a tail that calls f2 and returns, while blr, b, rfi and
  // bctr end the function without one.
  const struct {
    const char* what;
    std::vector<uint32_t> words;
    std::vector<std::string> tail;  // empty: the function ends without one
  } cases[] = {
      {"ends in a conditional branch before a function", {kNop, bc(12, 2, kText + 4, kText)},
       {"  // falls through to 0x80003108u", "  f2(ctx, base); return;", "}"}},
      {"ends in a call", {kNop, b(kText + 4, 0x80003200, true)},
       {"  // falls through to 0x80003108u", "  f2(ctx, base); return;", "}"}},
      {"ends in blr", {kNop, kBlr}, {}},
      {"ends in b", {kNop, b(kText + 4, kText)}, {}},
      {"ends in rfi", {kNop, 0x4C000064}, {}},
      {"ends in bctr", {kNop, 0x4E800420}, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.config.functions.push_back({kText, 8, "f1"});
    f.config.functions.push_back({kText + 8, 4, "f2"});
    f.build({{kText, c.words}, {kText + 8, {kBlr}}});
    const std::string text = f.emit(kText);
    if (c.tail.empty())
      EXPECT_EQ(text.find("falls through"), std::string::npos) << c.what << "\n" << text;
    else
      EXPECT_TRUE(has_lines(lines_of(text), c.tail)) << c.what << "\n" << text;
  }

  // With no function at the end the tail jumps there through the runtime.
  const std::string text = emit_one({kNop, 0x4D820020});
  EXPECT_TRUE(has_lines(lines_of(text), {"  // falls through to 0x80003108u",
                                         "  ::ppc::jump(ctx, base, 0x80003108u, entry_lr, entry_sp); return;", "}"}))
      << text;
  EXPECT_TRUE(has_lines(lines_of(text), {"  const ::ppc::u32 entry_lr = ctx.lr;"}));
}

TEST(EmitBranches, JumpTableBecomesOneSwitchLineOverItsDistinctTargets) {
  // alpha: 0x80003100 mtctr r3; bctr; then four cases of one nop and blr each.
  std::vector<uint32_t> words = {0x7C6903A6, 0x4E800420};
  for (int i = 0; i < 4; ++i) words.insert(words.end(), {kNop, kBlr});
  // Six entries: 0x80003108 appears twice yet yields one case, 0x80003110 is in alpha and becomes
  // a goto, 0x80003200 is beta and becomes a call and return, and 0x80004000 is in no function and
  // becomes a runtime jump. 0x80003119 gets no case, because a key masked with ~3u never has low
  // bits set, so it is left to the default.
  const std::vector<uint32_t> table = {0x80003108, 0x80003110, 0x80003108, 0x80003200, 0x80004000, 0x80003119};
  Fixture f;
  f.config.functions.push_back({kText, static_cast<uint32_t>(words.size() * 4), "alpha"});
  f.config.functions.push_back({0x80003200, 4, "beta"});
  // The table is tied to the bctr at kText + 4 and holds table.size() words at 0x80100000, which
  // build's second argument places there.
  f.config.jump_tables.push_back({kText + 4, 0x80100000, static_cast<uint32_t>(table.size())});
  f.build({{kText, words}, {0x80003200, {kBlr}}}, {{0x80100000, table}});
  const std::string text = f.emit(kText);
  EXPECT_TRUE(has_lines(lines_of(text), {"  switch (ctx.ctr & ~3u) { case 0x80003108u: goto loc_80003108; "
                                         "case 0x80003110u: goto loc_80003110; case 0x80003200u: beta(ctx, base); return; "
                                         "case 0x80004000u: ::ppc::jump(ctx, base, 0x80004000u, entry_lr, entry_sp); return; "
                                         "default: ::ppc::jump(ctx, base, ctx.ctr & ~3u, entry_lr, entry_sp); return; }"}))
      << text;
  // A switch target gets its label line directly before the instruction's comment.
  EXPECT_TRUE(has_lines(lines_of(text), {"loc_80003108:", "  // 80003108: nop"})) << text;
  EXPECT_EQ(dangling_gotos(text), "");
}

TEST(EmitBranches, EveryGotoOfAnInFunctionTargetHasItsLabel) {
  // A jump table whose entries land inside the function but between instructions, or on
  // instructions, found by the analysis from an object of known size.
  std::vector<uint32_t> words = {0x3D808010, 0x398C0000, 0x5460103A, 0x7C0C002E, 0x7C0903A6, 0x4E800420,
                                 kNop, kBlr, kNop, kBlr};
  Fixture f;
  f.config.functions.push_back({kText, static_cast<uint32_t>(words.size() * 4), "alpha"});
  // The table belongs to the bctr at kText + 20 and has three entries: 0x80003118 and 0x80003120
  // are nops in alpha, while 0x8000311A lies between instructions.
  f.config.jump_tables.push_back({kText + 20, 0x80100000, 3});
  f.build({{kText, words}}, {{0x80100000, {0x80003118, 0x8000311A, 0x80003120}}});
  const std::string text = f.emit(kText);
  // The target between instructions must not produce a goto to a label that does not exist.
  EXPECT_EQ(dangling_gotos(text), "") << text;
  EXPECT_NE(text.find("goto loc_80003118;"), std::string::npos) << text;
  EXPECT_NE(text.find("goto loc_80003120;"), std::string::npos) << text;

  // Should an analysis ever leave a target without its label, the switch hands that target
  // to the runtime instead of naming a label that is not there.
  recomp::FunctionAnalysis analysis = f.program.analyze(*f.program.function_at(kText));
  analysis.labels.erase(0x80003120);
  const std::string unlabelled = recomp::emit_function(f.program, analysis);
  EXPECT_EQ(dangling_gotos(unlabelled), "") << unlabelled;
  EXPECT_NE(unlabelled.find("case 0x80003120u: ::ppc::jump(ctx, base, 0x80003120u, entry_lr, entry_sp); return;"),
            std::string::npos)
      << unlabelled;
}

}  // namespace
