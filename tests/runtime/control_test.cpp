// Branch decisions, run-time calls and jumps through the function table, the checked
// accessor's routing, and the ways guest code ends the program (traps, unmapped
// addresses, calls to nowhere).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "guest_memory.h"
#include "ppc/recomp.h"
#include "ppc/module.h"

namespace guest {

PPC_EXTERN_FUNC(count_80004000);
PPC_EXTERN_FUNC(tail_80004100);

PPC_FUNC_IMPL(count_80004000) { ::ppc::op::addi(ctx, 3, 3, 1); }
// Ends with `mtctr r0; bctr` back to its caller: a return through jump().
PPC_FUNC_IMPL(tail_80004100) {
  const ::ppc::u32 entry_lr = ctx.lr;
  const ::ppc::u32 entry_sp = ctx.gpr[1];
  ::ppc::op::addi(ctx, 3, 3, 100);
  ctx.ctr = ctx.lr;
  ::ppc::jump(ctx, base, ctx.ctr & ~3u, entry_lr, entry_sp);
  return;
}

static const ::ppc::FuncMapping kFunctions[] = {{0x80004000u, count_80004000}, {0x80004100u, tail_80004100}};
extern const ::ppc::RecompiledModule g_module = {kFunctions, 2, nullptr, 0, 0x80004000u, 0u, 0u};

}  // namespace guest

namespace {

using ppc::Context;
using ppc::u16;
using ppc::u32;
using ppc::u8;

TEST(Branches, ConditionAndCountFollowBo) {
  struct Row {
    int bo, bi;
    u32 cr, ctr;
    bool taken;
    u32 ctr_after;
  } rows[] = {
      {20, 0, 0x00000000u, 5, true, 5},   // always
      {12, 2, 0x20000000u, 5, true, 5},   // CR0 EQ set
      {12, 2, 0x00000000u, 5, false, 5},
      {4, 2, 0x00000000u, 5, true, 5},    // CR0 EQ clear
      {4, 31, 0x00000001u, 5, false, 5},  // CR7 SO set
      {16, 0, 0, 2, true, 1},             // bdnz: CTR 2 -> 1, not zero
      {16, 0, 0, 1, false, 0},            // bdnz: CTR 1 -> 0
      {18, 0, 0, 1, true, 0},             // bdz
      {16, 0, 0, 0, true, 0xFFFFFFFFu},   // CTR wraps
      {8, 1, 0x40000000u, 3, true, 2},    // bdnzt gt
      {8, 1, 0x00000000u, 3, false, 2},
      {0, 1, 0x00000000u, 3, true, 2},    // bdnzf gt
  };
  for (const Row& r : rows) {
    Context c;
    ppc::set_cr(c, r.cr);
    c.ctr = r.ctr;
    EXPECT_EQ(ppc::bc_cond(c, r.bo, r.bi), r.taken) << r.bo << "," << r.bi;
    EXPECT_EQ(c.ctr, r.ctr_after) << r.bo << "," << r.bi;
    c.ctr = r.ctr;
    if (r.bo & 4) {
      EXPECT_EQ(ppc::bcctr_cond(c, r.bo, r.bi), r.taken);
    }
    EXPECT_EQ(c.ctr, r.ctr);  // bcctr never counts
  }
}

TEST(Transfers, CallAndJumpGoThroughTheFunctionTable) {
  Context c;
  ppc::call(c, nullptr, 0x80004000u);
  EXPECT_EQ(c.gpr[3], 1u);
  // jump to a function start is a tail call; jump to the entry LR with the entry stack
  // pointer is a return.
  c.lr = 0x80005008u;
  ppc::jump(c, nullptr, 0x80004100u, 0x80005008u, c.gpr[1]);
  EXPECT_EQ(c.gpr[3], 101u);
  EXPECT_DEATH(ppc::call(c, nullptr, 0x80004004u), "call to 0x80004004, where no recompiled function starts");
  EXPECT_DEATH(ppc::jump(c, nullptr, 0x80004008u, 0x80005000u, 0), "jump to 0x80004008");
}

class Memory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ppc::map_guest_memory(memory_, &error_)) << error_; }
  void TearDown() override {
    ppc::g_io = saved_io_;
    ppc::unmap_guest_memory(memory_);
  }
  ppc::GuestMemory memory_;
  std::string error_;
  ppc::IoHooks saved_io_ = ppc::g_io;
};

u8* g_io_base = nullptr;
u32 g_io_address = 0;
ppc::u64 g_io_value = 0;
int g_io_size = 0;

// One checked access as generated code makes it: in a function of its own, on a Context
// it was handed (so that the access cannot be dropped when the value read goes unused).
// Only guest state and guest memory are ordered with a register access; the caller here
// looks at what the hooks recorded after the call returns.
template <class T>
__attribute__((noinline)) ppc::u64 checked_access(Context& c, u8* base, u32 address, bool write) {
  if (write) {
    ppc::Mem::Checked::write<T>(c, base, address, static_cast<T>(0xBEEF));
    return 0;
  }
  return ppc::Mem::Checked::read<T>(c, base, address);
}

TEST_F(Memory, CheckedRoutesRamMirrorLockedCacheAndRegisters) {
  using Checked = ppc::Mem::Checked;
  u8* base = memory_.base;
  Context c;
  Checked::write<u32>(c, base, 0x80001234u, 0xCAFEF00Du);
  EXPECT_EQ(Checked::read<u32>(c, base, 0xC0001234u), 0xCAFEF00Du);  // the mirror is the same RAM
  EXPECT_EQ(base[0x80001234u], 0xCA);                                 // big-endian
  Checked::write<ppc::u64>(c, base, 0xE0003FF8u, 0x0102030405060708ull);
  EXPECT_EQ(Checked::read<u16>(c, base, 0xE0003FFEu), 0x0708u);
  EXPECT_EQ(Checked::read<u32>(c, base, 0x83FFFFFCu), 0u);  // last word of RAM

  ppc::g_io.write = [](u8* b, u32 a, ppc::u64 v, int s) {
    g_io_base = b;
    g_io_address = a;
    g_io_value = v;
    g_io_size = s;
  };
  ppc::g_io.read = [](u8* b, u32 a, int s) -> ppc::u64 {
    g_io_base = b;
    return a + static_cast<u32>(s);
  };
  checked_access<u16>(c, base, 0xCC003002u, true);
  EXPECT_EQ(g_io_address, 0xCC003002u);
  EXPECT_EQ(g_io_value, 0xBEEFu);
  EXPECT_EQ(g_io_size, 2);
  EXPECT_EQ(g_io_base, base);  // the hooks see guest memory
  g_io_base = nullptr;
  EXPECT_EQ(checked_access<u32>(c, base, 0xC8000010u, false), 0xC8000014u);
  EXPECT_EQ(g_io_base, base);
  // Statically known registers take the same hooks.
  ppc::Mem::GatherPipe::write<u32>(c, base, 0xCC008000u, 0x40000000u);
  EXPECT_EQ(g_io_address, 0xCC008000u);
  EXPECT_EQ(g_io_size, 4);
  EXPECT_EQ(ppc::Mem::Mmio::read<u8>(c, base, 0xCC006000u), 0xCC006001u & 0xFFu);

  EXPECT_DEATH(checked_access<u32>(c, base, 0x00001000u, false), "read of unmapped guest memory at 0x00001000");
  EXPECT_DEATH(checked_access<u32>(c, base, 0x83FFFFFEu, true), "write to unmapped guest memory at 0x83FFFFFE");
  EXPECT_DEATH(checked_access<u8>(c, base, 0xE0004000u, false), "read of unmapped guest memory at 0xE0004000");
}

// A checked access that reaches a register is invisible to the optimiser as a memory
// access: each must still happen, once, in program order, also in a loop whose
// address does not change (a polling loop) and when its value is unused.
std::vector<std::pair<u32, ppc::u64>> g_io_log;
u32 g_status_reads = 0;

__attribute__((noinline)) void poll_and_write(Context& c, u8* base, u32 status, u32 fifo) {
  ppc::Mem::Checked::write<u32>(c, base, fifo, 1);
  while (ppc::Mem::Checked::read<u32>(c, base, status) != 3) ppc::Mem::Checked::write<u32>(c, base, fifo, 2);
  ppc::Mem::Checked::read<u16>(c, base, status);  // value unused
  for (u32 i = 0; i < 3; ++i) ppc::Mem::Checked::write<u32>(c, base, fifo, 10 + i);
  ppc::Mem::Checked::write<u32>(c, base, fifo, 10);
}

TEST_F(Memory, CheckedRegisterAccessesHappenInOrder) {
  g_io_log.clear();
  g_status_reads = 0;
  ppc::g_io.write = [](u8*, u32 a, ppc::u64 v, int) { g_io_log.push_back({a, v}); };
  ppc::g_io.read = [](u8*, u32 a, int) -> ppc::u64 {
    g_io_log.push_back({a, 0});
    return ++g_status_reads;
  };
  Context c;
  poll_and_write(c, memory_.base, 0xCC000004u, 0xCC008000u);
  const std::vector<std::pair<u32, ppc::u64>> expected = {
      {0xCC008000u, 1}, {0xCC000004u, 0}, {0xCC008000u, 2}, {0xCC000004u, 0}, {0xCC008000u, 2},
      {0xCC000004u, 0}, {0xCC000004u, 0}, {0xCC008000u, 10}, {0xCC008000u, 11}, {0xCC008000u, 12},
      {0xCC008000u, 10}};
  EXPECT_EQ(g_io_log, expected);
}

// A transfer as games start one: fill a buffer in RAM, then write the register that
// starts it; a register read that changes RAM (a transfer done) is seen by the loads
// after it. RAM accesses stay in order around checked register accesses.
u32 g_seen_in_ram = 0;

__attribute__((noinline)) u32 fill_start_and_read_back(Context& __restrict c, u8* __restrict base, u32 buffer,
                                                          u32 reg) {
  ppc::Mem::Ram::write<u32>(base, buffer, 0x12345678u);
  ppc::Mem::Checked::write<u32>(c, base, reg, buffer);
  const u32 first = ppc::Mem::Ram::read<u32>(base, buffer);
  ppc::Mem::Checked::read<u32>(c, base, reg);  // the hook writes the buffer anew
  return first + ppc::Mem::Ram::read<u32>(base, buffer);
}

TEST_F(Memory, RamAccessesStayInOrderAroundCheckedRegisterAccesses) {
  ppc::g_io.write = [](u8* b, u32, ppc::u64 v, int) {
    g_seen_in_ram = ppc::Mem::Ram::read<u32>(b, static_cast<u32>(v));
    ppc::Mem::Ram::write<u32>(b, static_cast<u32>(v), 1);
  };
  ppc::g_io.read = [](u8* b, u32, int) -> ppc::u64 {
    ppc::Mem::Ram::write<u32>(b, 0x80002000u, 100);
    return 0;
  };
  Context c;
  EXPECT_EQ(fill_start_and_read_back(c, memory_.base, 0x80002000u, 0xCC003000u), 101u);
  EXPECT_EQ(g_seen_in_ram, 0x12345678u);
}

TEST_F(Memory, StrayRamAccessFaultsInsideTheWindow) {
  u8* base = memory_.base;
  volatile u32 sink = 0;
  EXPECT_EXIT(sink = ppc::Mem::Ram::read<u32>(base, 0x90000000u), ::testing::KilledBySignal(SIGSEGV), "");
  (void)sink;
  EXPECT_EXIT(ppc::Mem::Ram::write<u32>(base, 0x00000000u, 1), ::testing::KilledBySignal(SIGSEGV), "");
}

TEST(Traps, TakenTrapEndsTheProgramWithItsAddress) {
  Context c;
  c.gpr[4] = 5;
  c.gpr[5] = 0xFFFFFFFFu;  // -1 signed, the largest unsigned
  // TO bits: 16 signed <, 8 signed >, 4 equal, 2 unsigned <, 1 unsigned >.
  const std::pair<int, bool> rows[] = {{0, false}, {16, false}, {8, true}, {4, false}, {2, true}, {1, false}, {31, true}};
  for (auto [to, taken] : rows) {
    if (taken) {
      EXPECT_DEATH(ppc::op::tw(c, nullptr, 0x80005004u, to, 4, 5), "trap at 0x80005004") << to;
    } else {
      ppc::op::tw(c, nullptr, 0x80005004u, to, 4, 5);
    }
  }
  ppc::op::twi(c, nullptr, 0x80005000u, 4, 4, 6);  // 5 != 6
  EXPECT_DEATH(ppc::op::twi(c, nullptr, 0x80005000u, 31, 0, 0), "trap at 0x80005000");
}

}  // namespace
