/*
 * Turns symbol names into C++ identifiers. Each non-alphanumeric byte becomes an underscore and a
 * leading digit gets one in front. A result that is a reserved word, or has a form the language
 * reserves, has its underscore runs collapsed and the address appended.
 */
#include <cctype>
#include <string>
#include <unordered_set>

#include "recomp/emit_text.h"
#include "recomp/program.h"

namespace recomp {
namespace {

// Words an identifier must never be on its own: the C++ keywords and alternative tokens,
// and every name that the generated text itself declares or uses in the guest namespace
// or inside a function body (parameters, locals, tables, runtime macros).
const std::unordered_set<std::string>& reserved_words() {
  // A function-local static, so it is built once, on the first call.
  static const std::unordered_set<std::string> kReserved = {
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool",
      "break", "case", "catch", "char", "class", "compl", "concept", "const", "consteval",
      "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return",
      "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else",
      "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
      "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not",
      "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
      "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof",
      "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
      "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union",
      "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor",
      "xor_eq",
      // Names of the generated code.
      "main", "ctx", "base", "ppc", "guest",
      "taken", "target", "entry_lr", "entry_sp", "g_module", "kFunctions", "kPatches",
      "PPC_FUNC_IMPL", "PPC_WEAK_FUNC", "PPC_EXTERN_FUNC", "PPC_HOOK", "PPC_TRACE_ENTER",
  };
  return kReserved;
}

// Unlike std::isalnum this ignores the locale, so bytes above 0x7F, as in UTF-8 names, become
// underscores.
bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string address_suffix(uint32_t address) {
  std::string suffix = "_";
  append_hex8(suffix, address);
  return suffix;
}

std::string sanitize_identifier(const std::string& name, uint32_t address) {
  // An empty name gets "fn" plus the address, e.g. "fn_80003100".
  if (name.empty()) return "fn" + address_suffix(address);

  std::string result = name;
  for (char& c : result) {
    if (!is_ascii_alnum(static_cast<unsigned char>(c))) c = '_';
  }
  // "3d" becomes "_3d", since an identifier cannot start with a digit.
  if (result[0] >= '0' && result[0] <= '9') result.insert(result.begin(), '_');

  // A double underscore anywhere, or an underscore and a capital at the start, is reserved to the
  // implementation.
  const bool reserved_form = result.find("__") != std::string::npos ||
                             (result.size() > 1 && result[0] == '_' && result[1] >= 'A' && result[1] <= 'Z');
  if (!reserved_form && !reserved_words().contains(result)) return result;

  // "_Foo" collapses to "_Foo", gets 'f' in front to give "f_Foo", then the suffix, giving
  // "f_Foo_80003100"; "main" becomes "main_80003100".
  std::string collapsed;
  collapsed.reserve(result.size() + 10);
  for (char c : result) {
    if (c == '_' && !collapsed.empty() && collapsed.back() == '_') continue;
    collapsed += c;
  }
  if (collapsed[0] == '_') collapsed.insert(collapsed.begin(), 'f');
  return collapsed + address_suffix(address);
}

}  // namespace recomp
