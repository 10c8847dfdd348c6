// Runs PowerPC instructions under qemu-ppc (user mode) and through the runtime's ops on
// the same inputs, and reports every difference. qemu is the reference we did not
// write: each case becomes a few lines of assembly that load registers, CR, XER and
// FPSCR from a record, execute the instruction and store the state back into the
// record; the program writes all records to standard output when it is done.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ppc/recomp.h"

namespace oracle {

using ppc::u32;
using ppc::u64;
using ppc::u8;

// Bytes of guest memory each case may load from and store to (registers hold its
// address, see Cases::mem_address).
inline constexpr u32 kMemSize = 128;

// What a case compares after the instruction ran; everything by default. Undefined
// results are masked out case by case.
struct Compare {
  u32 gpr_mask = 0x3F;  // bit i: r(3 + i)
  u32 cr_mask = 0xFFFFFFFFu;
  u32 xer_mask = 0xE000007Fu;
  u64 fpr_bits[4] = {~0ull, ~0ull, ~0ull, ~0ull};  // compared bits of f1..f4
  u32 fpscr_mask = 0;
  bool memory = true;
  // A single-precision result in f1: qemu judges its class (FPRF) in double format, where
  // the processor judges it in single format, so for a single denormal (a normal double)
  // the class bit C is not compared.
  bool single_result = false;
};

struct Case {
  std::string text;  // the assembly line, for example "addo. 3,4,5"
  std::function<void(ppc::Context&, u8*)> run;
  u32 gpr[6] = {};  // r3..r8
  u64 fpr[4] = {};  // f1..f4 as bits
  u32 cr = 0;
  u32 xer = 0;
  u32 fpscr = 0;
  std::array<u8, kMemSize> memory = {};
  Compare compare;
};

class Cases {
 public:
  // Guest address of the memory window of the case that add() appends next.
  u32 mem_address() const;
  void add(Case c) { cases_.push_back(std::move(c)); }
  std::size_t size() const { return cases_.size(); }
  Case& back() { return cases_.back(); }

  // Builds and runs the program under qemu and compares each case with the runtime.
  // Returns "" when everything agrees, else a report of the first differences (and a
  // line with the count of failing cases).
  std::string check() const;

 private:
  std::vector<Case> cases_;
};

// Bits of a double, for building inputs.
inline u64 bits(double d) { return ppc::bits_of(d); }

}  // namespace oracle
