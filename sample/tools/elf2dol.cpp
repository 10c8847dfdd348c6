// varnok-elf2dol input.elf output.dol symbols.txt
//
// Turns a linked 32-bit PowerPC program into the console's executable format and a
// symbol file, so that tests can feed programs built by a real compiler to the
// recompiler. Allocated sections with code become text sections, other allocated
// sections with file bytes become data sections, and the no-bits sections make the
// bss range. Function, object and untyped symbols of allocated sections are written
// with their section's name, as type function, object and label.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "elf32.h"
#include "recomp/dol.h"
#include "recomp/file_io.h"
#include "recomp/symbols.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "varnok-elf2dol: %s\n", message.c_str());
  return 1;
}

const char* scope_of(uint8_t bind) {
  switch (bind) {
    case elf32::kStbLocal: return "local";
    case elf32::kStbGlobal: return "global";
    case elf32::kStbWeak: return "weak";
    default: return "";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: varnok-elf2dol input.elf output.dol symbols.txt\n");
    return 2;
  }
  const std::string input = argv[1], dol_path = argv[2], symbols_path = argv[3];

  std::vector<uint8_t> bytes;
  std::string error;
  if (!recomp::read_file(input, &bytes, &error)) return fail(error);
  elf32::File elf;
  if (!elf32::parse(std::move(bytes), &elf, &error)) return fail(input + ": " + error);

  recomp::DolBuilder builder;
  builder.entry = elf.entry;
  uint64_t bss_begin = UINT64_MAX, bss_end = 0;
  try {
    for (const elf32::Section& section : elf.sections) {
      if (!(section.flags & elf32::kShfAlloc) || (section.flags & elf32::kShfTls) || section.size == 0) continue;
      if (section.type == elf32::kShtNobits) {
        bss_begin = std::min<uint64_t>(bss_begin, section.address);
        bss_end = std::max<uint64_t>(bss_end, uint64_t(section.address) + section.size);
      } else if (section.flags & elf32::kShfExecinstr) {
        builder.add_text(section.address, elf.contents(section));
      } else {
        builder.add_data(section.address, elf.contents(section));
      }
    }
  } catch (const std::runtime_error& e) {
    return fail(input + ": " + e.what());
  }
  if (bss_end > bss_begin) {
    builder.bss_address = uint32_t(bss_begin);
    builder.bss_size = uint32_t(bss_end - bss_begin);
  }

  recomp::SymbolFile symbols;
  for (const elf32::Symbol& sym : elf.symbols) {
    if (sym.name.empty() || sym.section == 0 || sym.section >= elf32::kShnLoreserve) continue;
    if (sym.section >= elf.sections.size()) continue;
    const elf32::Section& section = elf.sections[sym.section];
    if (!(section.flags & elf32::kShfAlloc)) continue;
    recomp::Symbol out;
    if (sym.type == elf32::kSttFunc) {
      out.type = recomp::Symbol::kFunction;
      out.size = sym.size;
    } else if (sym.type == elf32::kSttObject) {
      out.type = recomp::Symbol::kObject;
      out.size = sym.size;
    } else if (sym.type == elf32::kSttNotype) {
      out.type = recomp::Symbol::kLabel;
    } else {
      continue;
    }
    // The symbol file has no escapes: such a name cannot be written.
    if (sym.name.find_first_of("\"\n") != std::string::npos) {
      std::fprintf(stderr, "varnok-elf2dol: skipping symbol with a quote or line break in its name\n");
      continue;
    }
    out.name = sym.name;
    out.section = section.name;
    out.address = sym.value;
    out.scope = scope_of(sym.bind);
    symbols.symbols.push_back(std::move(out));
  }

  std::vector<uint8_t> dol = builder.build();
  if (!recomp::write_file(dol_path, dol.data(), dol.size(), &error)) return fail(error);
  std::string text = symbols.serialize();
  if (!recomp::write_file(symbols_path, text.data(), text.size(), &error)) return fail(error);
  return 0;
}
