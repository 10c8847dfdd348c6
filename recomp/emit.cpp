// Instruction bodies come from the instruction table: a row's category picks the statement
// form and its operand layout gives the argument list, so no instruction is named here. The
// six branch rows are the exception; each has its own statement form below.
#include "recomp/emit.h"

#include "recomp/branch.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "gekko/disasm.h"
#include "gekko/ops.h"
#include "recomp/emit_text.h"

namespace recomp {
namespace {

using gekko::Op;
using gekko::OpCategory;

constexpr size_t kCommentLimit = 127;
constexpr const char* kBcCond = "::ppc::bc_cond";
constexpr const char* kBcctrCond = "::ppc::bcctr_cond";

using branch::links;
using branch::unconditional;

void append_decimal(std::string& out, int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) *--p = '-';
  out.append(p, end);
}

// ", " before each operand of the layout, in layout order: masks and unsigned immediates in
// hexadecimal ("0x%llX"), every other field as a signed decimal number.
void append_args(std::string& out, uint32_t word, gekko::Sig sig) {
  for (const gekko::FieldDesc& field : gekko::sig_fields(sig)) {
    const int64_t value = gekko::field_get(field, word);
    out += ", ";
    if (field.kind == gekko::FieldKind::Mask || field.kind == gekko::FieldKind::Uimm)
      append_hex(out, static_cast<uint64_t>(value));
    else
      append_decimal(out, value);
  }
}

// One non-branch instruction, as its statement form sees it.
struct Instruction {
  uint32_t address;
  uint32_t word;
  const gekko::OpInfo& info;
  AccessKind access;
};

void op_call(std::string& out, const Instruction& in) {
  out += "::ppc::op::";
  out += in.info.name;
}

void compute_statement(std::string& out, const Instruction& in) {
  op_call(out, in);
  out += "(ctx";
  append_args(out, in.word, in.info.sig);
  out += ");";
}

void memory_statement(std::string& out, const Instruction& in) {
  op_call(out, in);
  out += "<::ppc::Mem::";
  out += access_kind_name(in.access);
  out += ">(ctx, base";
  append_args(out, in.word, in.info.sig);
  out += ");";
}

void system_statement(std::string& out, const Instruction& in) {
  op_call(out, in);
  out += "(ctx, base";
  append_args(out, in.word, in.info.sig);
  out += ");";
}

void trap_statement(std::string& out, const Instruction& in) {
  op_call(out, in);
  out += "(ctx, base, ";
  append_literal(out, in.address);
  append_args(out, in.word, in.info.sig);
  out += ");";
}

using StatementForm = void (*)(std::string&, const Instruction&);

// By OpCategory (each row stands at its category's value); Branch rows go to emit_branch.
struct CategoryForm {
  OpCategory category;
  StatementForm form;
};
constexpr CategoryForm kStatementForms[] = {
    {OpCategory::Compute, compute_statement},
    {OpCategory::Memory, memory_statement},
    {OpCategory::System, system_statement},
    {OpCategory::Trap, trap_statement},
};
static_assert(std::size(kStatementForms) == static_cast<size_t>(OpCategory::Branch) && [] {
  for (size_t i = 0; i < std::size(kStatementForms); ++i)
    if (static_cast<size_t>(kStatementForms[i].category) != i) return false;
  return true;
}(), "kStatementForms must hold one row per non-branch OpCategory, in the enumeration's order");

std::string fatal(const std::string& message) { return "::ppc::fatal(\"" + message + "\");"; }

class FunctionEmitter {
 public:
  FunctionEmitter(const Program& program, const FunctionAnalysis& analysis)
      : program(program), analysis(analysis), function(*analysis.function) {}

  std::string run();

 private:
  void line(std::string_view statement) {
    body += "  ";
    body += statement;
    body += '\n';
  }
  void emit_comment(uint32_t address, uint32_t word);
  void emit_instruction(uint32_t address, uint32_t word, Op op);
  void emit_branch(uint32_t address, uint32_t word, Op op);
  std::string indirect_jump(uint32_t address);
  std::string goto_or_tail(uint32_t from, uint32_t target);
  std::string call(uint32_t target);
  std::string jump_out(const std::string& expr);
  bool can_fall_off_end() const;
  bool inside(uint32_t address) const { return address >= function.address && address < function.end; }

  const Program& program;
  const FunctionAnalysis& analysis;
  const Function& function;
  std::string body;
  bool uses_entry_state = false;
};

std::string FunctionEmitter::run() {
  const Config& config = *program.config;
  const size_t count = std::min({size_t{(function.end - function.address) / 4}, analysis.words.size(), analysis.ops.size()});
  body.reserve(count * 112 + 256);

  // The frame's head goes first and the statements follow it in the same string; the two
  // entry-state locals are put in between afterwards, once the statements show they are needed.
  body += "// ";
  append_hex8(body, function.address);
  body += " - ";
  append_hex8(body, function.end);
  if (!function.name.empty() && function.name != function.identifier) {
    body += " (";
    body += comment_safe(function.name);
    body += ')';
  }
  body += "\nPPC_FUNC_IMPL(__imp__" + function.identifier + ") {\n";
  body += "  PPC_TRACE_ENTER(" + literal(function.address) + ");\n";
  const size_t statements = body.size();

  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = function.address + static_cast<uint32_t>(i) * 4;
    const uint32_t w = analysis.words[i];
    const Op op = analysis.ops[i];
    if (analysis.labels.count(a)) {
      body += "loc_";
      append_hex8(body, a);
      body += ":\n";
    }
    emit_comment(a, w);
    if (auto hook = config.hooks.find(a); hook != config.hooks.end()) {
      line(hook->second.function + "(ctx, base);");
      if (hook->second.returns) {
        line("return;");
        continue;
      }
      if (hook->second.skip) continue;
    }
    emit_instruction(a, w, op);
  }

  if (can_fall_off_end()) {
    line("// falls through to " + literal(function.end));
    if (const Function* next = program.function_at(function.end))
      line(next->identifier + "(ctx, base); return;");
    else
      line(jump_out(literal(function.end)));
  }

  if (uses_entry_state)
    body.insert(statements, "  const ::ppc::u32 entry_lr = ctx.lr;\n  const ::ppc::u32 entry_sp = ctx.gpr[1];\n");
  body += "}\nPPC_WEAK_FUNC(" + function.identifier + ") { __imp__" + function.identifier + "(ctx, base); }\n\n";
  return std::move(body);
}

void FunctionEmitter::emit_comment(uint32_t address, uint32_t word) {
  body += "  ";
  const size_t start = body.size();
  body += "// ";
  append_hex8(body, address);
  body += ": ";
  body += gekko::disasm(word, address);
  if (body.size() - start > kCommentLimit) body.resize(start + kCommentLimit);
  body += '\n';
}

void FunctionEmitter::emit_instruction(uint32_t address, uint32_t word, Op op) {
  if (op == Op::invalid) {
    line(fatal("invalid instruction " + literal(word) + " at " + literal(address)));
    return;
  }
  const gekko::OpInfo& info = gekko::op_info(op);
  if (info.category == OpCategory::Branch) {
    emit_branch(address, word, op);
    return;
  }
  const auto access = analysis.access.find(address);
  const Instruction in{address, word, info,
                       access != analysis.access.end() ? access->second : AccessKind::Checked};
  body += "  ";
  kStatementForms[static_cast<size_t>(info.category)].form(body, in);
  body += '\n';
}

void FunctionEmitter::emit_branch(uint32_t a, uint32_t w, Op op) {
  const std::string a4 = literal(a + 4);
  auto condition = [w](const char* function) {
    return std::string(function) + "(ctx, " + std::to_string(branch::bo(w)) + ", " + std::to_string(branch::bi(w)) + ")";
  };
  // A linking branch evaluates its condition before LR is written; an unconditional one
  // writes "true" instead.
  auto taken = [&](const char* function) {
    return "{ const bool taken = " + (unconditional(w) ? std::string("true") : condition(function)) + ";";
  };

  switch (op) {
    case Op::b: {
      const uint32_t target = branch::target(w, op, a);
      if (!links(w)) {
        line(goto_or_tail(a, target));
        return;
      }
      line("ctx.lr = " + a4 + ";");
      // bl to the next instruction only loads the program counter into LR.
      if (target != a + 4) line(call(target));
      return;
    }
    case Op::bc: {
      const uint32_t target = branch::target(w, op, a);
      if (!links(w)) {
        if (unconditional(w))
          line(goto_or_tail(a, target));
        else
          line("if (" + condition(kBcCond) + ") { " + goto_or_tail(a, target) + " }");
        return;
      }
      // Linking to the next instruction loads the program counter: the condition still
      // runs (it may count CTR down) but nothing is called, or the code after the branch
      // would run twice.
      if (target == a + 4)
        line(taken(kBcCond) + " ctx.lr = " + a4 + "; (void)taken; }");
      else
        line(taken(kBcCond) + " ctx.lr = " + a4 + "; if (taken) { " + call(target) + " } }");
      return;
    }
    case Op::bclr:
      if (links(w))
        line(taken(kBcCond) + " const ::ppc::u32 target = ctx.lr & ~3u; ctx.lr = " + a4 +
             "; if (taken) ::ppc::call(ctx, base, target); }");
      else if (unconditional(w))
        line("return;");
      else
        line("if (" + condition(kBcCond) + ") return;");
      return;
    case Op::bcctr:
      if (links(w))
        line(taken(kBcctrCond) + " const ::ppc::u32 target = ctx.ctr & ~3u; ctx.lr = " + a4 +
             "; if (taken) ::ppc::call(ctx, base, target); }");
      else if (unconditional(w))
        line(indirect_jump(a));
      else
        line("if (" + condition(kBcctrCond) + ") { " + indirect_jump(a) + " }");
      return;
    case Op::sc:
      line("::ppc::g_hooks.syscall(ctx, base, " + literal(a) + ");");
      return;
    case Op::rfi:
      line("::ppc::g_hooks.rfi(ctx, base, " + literal(a) + "); return;");
      return;
    default:
      line(fatal("unhandled branch at " + literal(a)));
      return;
  }
}

// A bcctr without link: a switch over its table's targets when the analysis found one, the
// run-time jump otherwise and for every value the table does not hold.
std::string FunctionEmitter::indirect_jump(uint32_t address) {
  const auto table = analysis.jump_tables.find(address);
  if (table == analysis.jump_tables.end()) return jump_out("ctx.ctr & ~3u");
  std::string out = "switch (ctx.ctr & ~3u) {";
  std::vector<uint32_t> written;
  for (uint32_t target : table->second.targets) {
    if (std::find(written.begin(), written.end(), target) != written.end()) continue;
    written.push_back(target);
    out += " case " + literal(target) + ": " + goto_or_tail(address, target);
  }
  out += " default: " + jump_out("ctx.ctr & ~3u") + " }";
  return out;
}

std::string FunctionEmitter::goto_or_tail(uint32_t from, uint32_t target) {
  // Only labelled addresses can be jumped to; an in-function address without a label (which
  // a sound analysis never hands over) is left to the runtime rather than to a missing label.
  if (inside(target) && analysis.labels.count(target)) {
    std::string out;
    if (target <= from && program.config->interrupt_checks) out = "::ppc::check_interrupts(ctx, base); ";
    out += "goto loc_";
    append_hex8(out, target);
    out += ';';
    return out;
  }
  if (!inside(target)) {
    if (const Function* callee = program.function_at(target)) return callee->identifier + "(ctx, base); return;";
  }
  return jump_out(literal(target));
}

// Calls name the weak identifier, never __imp__, so a replacement from the game project runs.
std::string FunctionEmitter::call(uint32_t target) {
  if (const Function* callee = program.function_at(target)) {
    std::string out = callee->identifier + "(ctx, base);";
    if (program.config->exception_return.count(callee->name)) out += " if (ctx.exception_return) return;";
    return out;
  }
  return "::ppc::call(ctx, base, " + literal(target) + ");";
}

std::string FunctionEmitter::jump_out(const std::string& expr) {
  uses_entry_state = true;
  return "::ppc::jump(ctx, base, " + expr + ", entry_lr, entry_sp); return;";
}

bool FunctionEmitter::can_fall_off_end() const {
  if (analysis.words.empty() || analysis.ops.empty()) return false;
  const uint32_t a = function.end - 4;
  const size_t last = std::min(analysis.words.size(), analysis.ops.size()) - 1;
  const uint32_t w = analysis.words[last];
  const Op op = analysis.ops[last];
  if (auto hook = program.config->hooks.find(a); hook != program.config->hooks.end()) {
    if (hook->second.returns) return false;
    // A skipped instruction never runs, so neither does its jump away.
    if (hook->second.skip) return true;
  }
  switch (op) {
    case Op::b: return links(w);
    case Op::bc:
    case Op::bclr:
    case Op::bcctr: return links(w) || !unconditional(w);
    case Op::rfi: return false;
    default: return true;
  }
}

}  // namespace

std::string emit_function(const Program& program, const FunctionAnalysis& analysis) {
  FunctionEmitter emitter(program, analysis);
  return emitter.run();
}

}  // namespace recomp
