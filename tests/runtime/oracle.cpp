/*
 * Builds one PowerPC program from all the cases, assembles and links it with the cross binutils,
 * runs it under qemu-ppc, and then replays each case through the runtime to compare the two
 * outcomes. Each case owns a fixed-size record at kRecordsBase + i * kRecordSize, holding its
 * inputs, its outputs and a memory window. Both sides start from the same record bytes, which
 * records_blob produces. The qemu program writes its finished records to standard output. run_case
 * writes the runtime's outputs into the same layout in mapped guest memory, and differences
 * compares the two under each case's masks. Cases::mem_address depends on how many cases exist, so
 * a case must read it before add().
 */
#include "oracle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "guest_memory.h"
#include "support/hex.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace oracle {
namespace {

// The link step puts .data, and so records.bin, at this same address, so record i has the same
// guest address under qemu and in the runtime's guest memory.
constexpr u32 kRecordsBase = 0x80100000u;

// Record layout (big-endian words, as the guest sees them).
constexpr u32 kInGpr = 0;      // r3..r8
// The six GPR words fill bytes 0..23, and bytes 24..31 are left unused, so the FPRs start on an
// 8-byte boundary.
constexpr u32 kInFpr = 32;     // f1..f4
constexpr u32 kInCr = 64;
constexpr u32 kInXer = 68;
// mtfsf 0xFF copies the low word of this double into FPSCR, and records_blob zero-extends the
// FPSCR, so the value sits at +76.
constexpr u32 kInFpscr = 72;   // a double whose low word is the FPSCR
constexpr u32 kOutGpr = 80;
constexpr u32 kOutFpr = 112;
constexpr u32 kOutCr = 144;
constexpr u32 kOutXer = 148;
// stfd of the mffs result stores 8 bytes here, and only the low word at +4 is read back.
constexpr u32 kOutFpscr = 152;
constexpr u32 kMem = 160;
// 160 + 128 = 288 bytes per record.
constexpr u32 kRecordSize = kMem + kMemSize;

// For example, record 2 is at 0x80100000 + 2 * 288 = 0x80100240.
u32 record_address(std::size_t i) { return kRecordsBase + static_cast<u32>(i) * kRecordSize; }

// Writes most significant byte first, as the big-endian guest reads it; 0x12345678 becomes 12 34
// 56 78. The string must already be long enough.
void put32(std::string& b, std::size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
// Writes the high word first, so the 8 bytes match the layout lfd and stfd use.
void put64(std::string& b, std::size_t at, u64 v) {
  put32(b, at, static_cast<u32>(v >> 32));
  put32(b, at + 4, static_cast<u32>(v));
}
// Reads the inverse of put32: byte 0 is the most significant.
u32 get32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }
u64 get64(const u8* p) { return (u64{get32(p)} << 32) | get32(p + 4); }

// Produces a "0x" prefix followed by at least `digits` upper-case hex digits.
std::string hex(u64 v, int digits = 8) { return "0x" + testing_support::hex(v, digits); }

// The state a case ends with, from either side.
struct State {
  // r3..r8, in the same order as Case::gpr.
  u32 gpr[6];
  u64 fpr[4];
  u32 cr, xer, fpscr;
  // Points into the record buffer it was read from and copies nothing, so it is only valid while
  // that buffer lives.
  const u8* memory;
};

State read_out(const u8* rec) {
  State s{};
  for (int i = 0; i < 6; ++i) s.gpr[i] = get32(rec + kOutGpr + 4 * i);
  for (int i = 0; i < 4; ++i) s.fpr[i] = get64(rec + kOutFpr + 8 * i);
  s.cr = get32(rec + kOutCr);
  s.xer = get32(rec + kOutXer);
  // Skips the high word that stfd of the mffs result wrote.
  s.fpscr = get32(rec + kOutFpscr + 4);
  s.memory = rec + kMem;
  return s;
}

// Emits, for each case, a load_state call, the case's instruction and a save_state call, all
// addressed through r9. It ends with a write of every record to stdout and an exit, followed by
// the two subroutines and the records as .data.
std::string program_text(const std::vector<Case>& cases) {
  const std::size_t count = cases.size();
  std::ostringstream s;
  s << "  .text\n  .globl _start\n_start:\n";
  for (std::size_t i = 0; i < count; ++i) {
    const u32 rec = record_address(i);
    // lis/ori builds the 32-bit record address in r9 from its two halves. For record 1, 0x80100120
    // gives "lis 9,32784" and "ori 9,9,288".
    s << "  lis 9," << (rec >> 16) << "\n  ori 9,9," << (rec & 0xFFFF) << "\n  bl load_state\n";
    s << "  " << cases[i].text << "\n";
    // r9 is set again after the instruction, so save_state stores into this case's record even if
    // the instruction changed r9.
    s << "  lis 9," << (rec >> 16) << "\n  ori 9,9," << (rec & 0xFFFF) << "\n  bl save_state\n";
  }
  // The number of bytes the write call outputs, which check expects to read back exactly.
  const u32 total = static_cast<u32>(count) * kRecordSize;
  // Linux PowerPC system call 4 is write: r3 = 1 is stdout, r4 is the buffer and r5 is the length.
  s << "  li 0,4\n  li 3,1\n  lis 4," << (kRecordsBase >> 16) << "\n  ori 4,4," << (kRecordsBase & 0xFFFF)
    << "\n  lis 5," << (total >> 16) << "\n  ori 5,5," << (total & 0xFFFF) << "\n  sc\n";
  // System call 1 is exit, with status 0 in r3.
  s << "  li 0,1\n  li 3,0\n  sc\n";
  // r0 and r11..r31 start at 0 in every case, so instructions that read or write many
  // registers (stmw, stswi) see the same values on both sides.
  s << "load_state:\n";
  for (int r = 0; r < 6; ++r) s << "  lwz " << 3 + r << "," << kInGpr + 4 * r << "(9)\n";
  for (int f = 0; f < 4; ++f) s << "  lfd " << 1 + f << "," << kInFpr + 8 * f << "(9)\n";
  // f0 is a scratch register here; the FPRs under test are f1..f4.
  s << "  lfd 0," << kInFpscr << "(9)\n  mtfsf 0xFF,0\n";
  // r10 is the scratch register for CR here and for XER below; run_case gives r10 the value it
  // holds when the instruction starts.
  s << "  lwz 10," << kInCr << "(9)\n  mtcrf 0xFF,10\n";
  s << "  li 0,0\n";
  for (int r = 11; r < 32; ++r) s << "  li " << r << ",0\n";
  // XER is loaded last, so r10 still holds the XER value when the instruction runs.
  s << "  lwz 10," << kInXer << "(9)\n  mtxer 10\n  blr\n";
  // save_state uses r10 as scratch and writes outputs only at the kOut* offsets, so the inputs in
  // the record stay as they were.
  s << "save_state:\n  mfcr 10\n  stw 10," << kOutCr << "(9)\n  mfxer 10\n  stw 10," << kOutXer << "(9)\n";
  for (int r = 0; r < 6; ++r) s << "  stw " << 3 + r << "," << kOutGpr + 4 * r << "(9)\n";
  for (int f = 0; f < 4; ++f) s << "  stfd " << 1 + f << "," << kOutFpr + 8 * f << "(9)\n";
  // mffs uses f0, which is not among the saved FPRs, so none of f1..f4 is disturbed before it is
  // stored.
  s << "  mffs 0\n  stfd 0," << kOutFpscr << "(9)\n  blr\n";
  // check writes records.bin into the same folder before assembling.
  s << "  .data\n  .incbin \"records.bin\"\n";
  return s.str();
}

// One record per case: the inputs and the memory window are filled in, and the output area stays
// zero until a side runs.
std::string records_blob(const std::vector<Case>& cases) {
  std::string b(cases.size() * kRecordSize, '\0');
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::size_t r = i * kRecordSize;
    for (int k = 0; k < 6; ++k) put32(b, r + kInGpr + 4 * k, c.gpr[k]);
    for (int k = 0; k < 4; ++k) put64(b, r + kInFpr + 8 * k, c.fpr[k]);
    put32(b, r + kInCr, c.cr);
    put32(b, r + kInXer, c.xer);
    // Zero-extended to 64 bits, so the FPSCR sits in the low word that mtfsf takes.
    put64(b, r + kInFpscr, c.fpscr);
    // Case::memory is exactly kMemSize bytes long.
    std::memcpy(&b[r + kMem], c.memory.data(), kMemSize);
  }
  return b;
}

// Runs case i through the runtime on guest memory that holds the records, and writes the
// outcome into the case's record like save_state does.
void run_case(const Case& c, std::size_t i, u8* base) {
  // run_case mirrors the assembly so the runtime sees the same register state: r9 holds the record
  // address, as load_state leaves it.
  const u32 rec = record_address(i);
  ppc::Context ctx;
  for (int k = 0; k < 6; ++k) ctx.gpr[3 + k] = c.gpr[k];
  ctx.gpr[9] = rec;
  // load_state leaves the XER value in r10, so r10 gets it here too.
  ctx.gpr[10] = c.xer;
  // lfd sets only the double value; ps1 is not loaded on either side.
  for (int k = 0; k < 4; ++k) ctx.fpr[1 + k].ps0 = ppc::double_of(c.fpr[k]);
  ppc::set_cr(ctx, c.cr);
  ppc::set_xer(ctx, c.xer);
  ppc::set_fpscr(ctx, c.fpscr);
  // The case runs against guest memory holding the records, so its memory window is at record i's
  // kMem offset.
  c.run(ctx, base);
  // Flushes the accumulated FPSCR state into ctx.fpscr before it is read.
  ppc::sync_fpscr(ctx);
  const u32 fpscr = ctx.fpscr;
  ppc::set_fpscr(ctx, 0);  // the host's own code runs in round-to-nearest
  u8* out = base + rec;
  // Stores big-endian into this case's record, matching what save_state wrote under qemu.
  auto w32 = [&](u32 at, u32 v) { ppc::detail::store_be<u32>(out + at, v); };
  for (int k = 0; k < 6; ++k) w32(kOutGpr + 4 * k, ctx.gpr[3 + k]);
  for (int k = 0; k < 4; ++k) ppc::detail::store_be<u64>(out + kOutFpr + 8 * k, ppc::bits_of(ctx.fpr[1 + k].ps0));
  w32(kOutCr, ppc::get_cr(ctx));
  w32(kOutXer, ppc::get_xer(ctx));
  // Writes the high word as 0 and the FPSCR as the low word, the same 8-byte shape read_out
  // expects from the stfd of mffs.
  w32(kOutFpscr, 0);
  w32(kOutFpscr + 4, fpscr);
}

// Formats the case's inputs for the report, with FPRs shown as 16-digit bit patterns.
std::string inputs_text(const Case& c) {
  std::string s = "  inputs: r3..r8 =";
  for (u32 v : c.gpr) s += " " + hex(v);
  s += "\n          f1..f4 =";
  for (u64 v : c.fpr) s += " " + hex(v, 16);
  s += "\n          cr " + hex(c.cr) + " xer " + hex(c.xer) + " fpscr " + hex(c.fpscr) + "\n";
  return s;
}

// Returns one line for each field whose masked bits differ, or "" when all agree. gpr_mask selects
// registers by bit (bit k is r(3 + k)), while the other masks select bits within a value.
std::string differences(const Case& c, const State& want, const State& got) {
  std::string d;
  const Compare& m = c.compare;
  for (int k = 0; k < 6; ++k)
    if ((m.gpr_mask >> k & 1) && want.gpr[k] != got.gpr[k])
      d += "  r" + std::to_string(3 + k) + ": qemu " + hex(want.gpr[k]) + ", runtime " + hex(got.gpr[k]) + "\n";
  for (int k = 0; k < 4; ++k)
    if ((want.fpr[k] ^ got.fpr[k]) & m.fpr_bits[k])
      d += "  f" + std::to_string(1 + k) + ": qemu " + hex(want.fpr[k], 16) + ", runtime " + hex(got.fpr[k], 16) + "\n";
  if ((want.cr ^ got.cr) & m.cr_mask) d += "  cr: qemu " + hex(want.cr) + ", runtime " + hex(got.cr) + "\n";
  if ((want.xer ^ got.xer) & m.xer_mask) d += "  xer: qemu " + hex(want.xer) + ", runtime " + hex(got.xer) + "\n";
  u32 fpscr_mask = m.fpscr_mask;
  // The class is judged from qemu's f1 result.
  const double result = std::fabs(ppc::double_of(want.fpr[0]));
  // 2^-126 is the smallest normal single. A nonzero value below it, such as 2^-130, is a single
  // denormal but a normal double, so the C bit is left out of the comparison.
  if (m.single_result && result != 0.0 && result < 0x1p-126) fpscr_mask &= ~ppc::fpscr::kC;
  if ((want.fpscr ^ got.fpscr) & fpscr_mask)
    d += "  fpscr: qemu " + hex(want.fpscr) + ", runtime " + hex(got.fpscr) + "\n";
  // The window is compared whole first. Only when it differs is every differing 4-byte word
  // listed, with its byte offset.
  if (m.memory && std::memcmp(want.memory, got.memory, kMemSize) != 0) {
    for (u32 k = 0; k < kMemSize; k += 4)
      if (std::memcmp(want.memory + k, got.memory + k, 4) != 0)
        d += "  memory +" + std::to_string(k) + ": qemu " + hex(get32(want.memory + k)) + ", runtime " +
             hex(get32(got.memory + k)) + "\n";
  }
  return d;
}

}  // namespace

// Gives the window of the record that the next added case will get. With 2 cases present it is
// 0x80100000 + 576 + 160 = 0x801002E0.
u32 Cases::mem_address() const { return record_address(cases_.size()) + kMem; }

// Both files the assembler needs are written into a fresh temporary folder first.
std::string Cases::check() const {
  testing_support::TempDir dir;
  const std::string blob = records_blob(cases_);
  {
    std::ofstream(dir / "records.bin", std::ios::binary).write(blob.data(), static_cast<std::streamsize>(blob.size()));
    testing_support::write_text(dir / "cases.s", program_text(cases_));
  }
  const std::string cwd = dir.path().string();
  // "-many" lets the assembler accept instructions from any PowerPC variant.
  auto as = testing_support::spawn({"powerpc-linux-gnu-as", "-many", "-o", "cases.o", "cases.s"}, cwd);
  if (as.exit_code != 0) return "assembling failed:\n" + as.err;
  // The data address matches kRecordsBase, so the .incbin records load where record_address
  // points.
  auto ld = testing_support::spawn({"powerpc-linux-gnu-ld", "-Ttext=0x80003100", "-Tdata=0x80100000", "-o",
                                    "cases", "cases.o"},
                                   cwd);
  if (ld.exit_code != 0) return "linking failed:\n" + ld.err;
  auto run = testing_support::spawn({"qemu-ppc", "-cpu", "750", "./cases"}, cwd);
  // qemu must exit cleanly and return exactly one full set of records; any other length means the
  // program did not finish as built.
  if (run.exit_code != 0 || run.out.size() != blob.size())
    return "qemu-ppc run failed (exit " + std::to_string(run.exit_code) + ", " + std::to_string(run.out.size()) +
           " of " + std::to_string(blob.size()) + " bytes):\n" + run.err;

  ppc::GuestMemory memory;
  std::string error;
  if (!ppc::map_guest_memory(memory, &error)) return error;
  // The runtime starts from the same untouched input records that qemu was given.
  std::memcpy(memory.base + kRecordsBase, blob.data(), blob.size());
  std::string report;
  std::size_t failing = 0;
  for (std::size_t i = 0; i < cases_.size(); ++i) {
    // Cases run in order on the same memory, as they do in the qemu program.
    run_case(cases_[i], i, memory.base);
    const u8* want = reinterpret_cast<const u8*>(run.out.data()) + i * kRecordSize;
    const std::string d =
        differences(cases_[i], read_out(want), read_out(memory.base + record_address(i)));
    if (d.empty()) continue;
    // Every failing case is counted, but only the first 25 are written into the report.
    if (++failing <= 25) report += cases_[i].text + "\n" + inputs_text(cases_[i]) + d;
  }
  // Memory is released before the report is returned; the State pointers into it are no longer
  // used by then.
  ppc::unmap_guest_memory(memory);
  if (failing) report += std::to_string(failing) + " of " + std::to_string(cases_.size()) + " cases differ\n";
  return report;
}

}  // namespace oracle
