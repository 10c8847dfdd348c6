/*
 * Generates header text that declares the runtime names emitted code refers to, so generated
 * sources can be compiled in tests. runtime_recomp_header walks gekko::all_ops() and declares one
 * op:: function per non-branch instruction. Each such function takes the parameters
 * leading_parameters picks for its category, followed by one int per signature field. The header
 * also declares the context struct, the branch-condition helpers, the hooks and the PPC_ function
 * macros. runtime_module_header declares the tables a recompiled module fills in.
 * write_runtime_headers writes both files as ppc/recomp.h and ppc/module.h.
 */
#include "runtime_interface.h"

#include "gekko/ops.h"
#include "support/temp_dir.h"

namespace emit_testing {
namespace {

// The leading parameters of each category's functions, after which the operands follow.
std::string leading_parameters(gekko::OpCategory category) {
  // Branch yields an empty string, but the only caller skips branch instructions before asking, so
  // that result never reaches the output.
  switch (category) {
    case gekko::OpCategory::Compute: return "Context& ctx";
    case gekko::OpCategory::Memory:
    case gekko::OpCategory::System: return "Context& ctx, u8* base";
    case gekko::OpCategory::Trap: return "Context& ctx, u8* base, u32 address";
    case gekko::OpCategory::Branch: break;
  }
  // Reached for Branch and for any category value outside the listed enumerators.
  return {};
}

}  // namespace

std::string runtime_recomp_header(int* op_functions) {
  std::string out =
      "#pragma once\n"
      "#include <cstddef>\n"
      "#include <cstdint>\n\n"
      "namespace ppc {\n\n"
      "using u8 = std::uint8_t;\n"
      "using u32 = std::uint32_t;\n\n"
      "struct Context {\n  u32 gpr[32];\n  u32 lr;\n  u32 ctr;\n  bool exception_return;\n};\n\n"
      "namespace Mem {\nstruct Ram;\nstruct Mmio;\nstruct GatherPipe;\nstruct Checked;\n}  // namespace Mem\n\n"
      "namespace op {\n";
  int count = 0;
  for (const gekko::OpInfo& info : gekko::all_ops()) {
    if (info.category == gekko::OpCategory::Branch) continue;
    // Memory instructions become templates on an Access parameter; the Mem:: types declared above
    // are the names a call can supply for it.
    if (info.category == gekko::OpCategory::Memory) out += "template <class Access> ";
    out += "void " + std::string(info.name) + "(" + leading_parameters(info.category);
    // Every signature field adds an int parameter named after the field; for a Compute op whose
    // fields are a and b, this yields void name(Context& ctx, int a, int b);
    for (const gekko::FieldDesc& field : gekko::sig_fields(info.sig)) out += ", int " + std::string(field.name);
    out += ");\n";
    ++count;
  }
  // PPC_FUNC_IMPL marks ctx and base [[maybe_unused]] so that a generated function touching
  // neither compiles without unused-parameter warnings; PPC_TRACE_ENTER evaluates and discards its
  // argument.
  out +=
      "}  // namespace op\n\n"
      "bool bc_cond(Context& ctx, int bo, int bi);\n"
      "bool bcctr_cond(Context& ctx, int bo, int bi);\n"
      "void call(Context& ctx, u8* base, u32 target);\n"
      "void jump(Context& ctx, u8* base, u32 target, u32 entry_lr, u32 entry_sp);\n"
      "void check_interrupts(Context& ctx, u8* base);\n\n"
      "struct Hooks {\n"
      "  void (*syscall)(Context& ctx, u8* base, u32 address);\n"
      "  void (*rfi)(Context& ctx, u8* base, u32 address);\n"
      "};\n"
      "extern Hooks g_hooks;\n\n"
      "[[noreturn]] void fatal(const char* text);\n\n"
      "}  // namespace ppc\n\n"
      "#define PPC_FUNC_IMPL(name) \\\n"
      "  void name([[maybe_unused]] ::ppc::Context& ctx, [[maybe_unused]] ::ppc::u8* base)\n"
      "#define PPC_WEAK_FUNC(name) __attribute__((weak)) PPC_FUNC_IMPL(name)\n"
      "#define PPC_EXTERN_FUNC(name) void name(::ppc::Context& ctx, ::ppc::u8* base)\n"
      "#define PPC_HOOK(name) void name(::ppc::Context& ctx, ::ppc::u8* base)\n"
      "#define PPC_TRACE_ENTER(address) static_cast<void>(address)\n";
  // The count covers only the non-branch instructions declared above, which lets a test compare it
  // with the number of op functions it expects.
  if (op_functions) *op_functions = count;
  return out;
}

std::string runtime_module_header() {
  return "#pragma once\n"
         "#include \"ppc/recomp.h\"\n\n"
         "namespace ppc {\n\n"
         "struct FuncMapping {\n  u32 address;\n  void (*function)(Context& ctx, u8* base);\n};\n\n"
         "struct InstructionPatch {\n  u32 address;\n  u32 word;\n};\n\n"
         "struct RecompiledModule {\n"
         "  const FuncMapping* functions;\n  std::size_t function_count;\n"
         "  const InstructionPatch* patches;\n  std::size_t patch_count;\n"
         "  u32 entry;\n  u32 sda_base;\n  u32 sda2_base;\n};\n\n"
         "}  // namespace ppc\n";
}

// module.h includes "ppc/recomp.h", so include_dir itself, not its ppc subdirectory, must be on
// the include path of any compile that uses these files.
void write_runtime_headers(const std::filesystem::path& include_dir) {
  testing_support::write_text(include_dir / "ppc" / "recomp.h", runtime_recomp_header());
  testing_support::write_text(include_dir / "ppc" / "module.h", runtime_module_header());
}

}  // namespace emit_testing
