// A hand-written module in the generated code's form, loaded from a DOL image and run
// through the common runtime: entry, calls (direct, through the function table and
// through CTR), the write and exit system calls, and the initial register state.
#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "guest_memory.h"
#include "guest_runtime.h"
#include "ppc/recomp.h"
#include "ppc/module.h"

namespace guest {

PPC_EXTERN_FUNC(start_80003100);
PPC_EXTERN_FUNC(__imp__start_80003100);
PPC_EXTERN_FUNC(print_80003200);
PPC_EXTERN_FUNC(__imp__print_80003200);
PPC_EXTERN_FUNC(twice_80003300);
PPC_EXTERN_FUNC(__imp__twice_80003300);

extern const ::ppc::RecompiledModule g_module;

// 80003100 - 80003140 (start)
PPC_FUNC_IMPL(__imp__start_80003100) {
  PPC_TRACE_ENTER(0x80003100u);
  // 80003100: stwu r1, -0x10(r1)
  ::ppc::op::stwu<::ppc::Mem::Ram>(ctx, base, 1, 1, -16);
  // 80003104: stw r13, 0x8(r1)   (so the test can see the small-data base)
  ::ppc::op::stw<::ppc::Mem::Ram>(ctx, base, 13, 1, 8);
  // 80003108: lis r3, 0x8010
  ::ppc::op::addis(ctx, 3, 0, -32752);
  // 8000310C: bl print
  ctx.lr = 0x80003110u;
  print_80003200(ctx, base);
  // 80003110: lis r3, 0x8010 ; addi r3, r3, 6 ; mtctr ; bctrl  (the second line)
  ::ppc::op::addis(ctx, 3, 0, -32752);
  ::ppc::op::addi(ctx, 3, 3, 6);
  ::ppc::op::addis(ctx, 12, 0, -32768);
  ::ppc::op::ori(ctx, 12, 12, 0x3200);
  ::ppc::op::mtspr(ctx, base, 9, 12);
  { const bool taken = true; const ::ppc::u32 target = ctx.ctr & ~3u; ctx.lr = 0x80003124u; if (taken) ::ppc::call(ctx, base, target); }
  // 80003124: li r3, 21 ; bl twice (through the table: no direct call)
  ::ppc::op::addi(ctx, 3, 0, 21);
  ctx.lr = 0x8000312Cu;
  ::ppc::call(ctx, base, 0x80003300u);
  // 8000312C: li r0, 1 ; sc  (exit(r3))
  ::ppc::op::addi(ctx, 0, 0, 1);
  ::ppc::g_hooks.syscall(ctx, base, 0x80003130u);
  ::ppc::fatal("exit returned");
}
PPC_WEAK_FUNC(start_80003100) { __imp__start_80003100(ctx, base); }

// 80003200 - 80003218 (print): write(1, r3, 6)
PPC_FUNC_IMPL(__imp__print_80003200) {
  PPC_TRACE_ENTER(0x80003200u);
  ::ppc::op::or_(ctx, 4, 3, 3, 0);
  ::ppc::op::addi(ctx, 3, 0, 1);
  ::ppc::op::addi(ctx, 5, 0, 6);
  ::ppc::op::addi(ctx, 0, 0, 4);
  ::ppc::g_hooks.syscall(ctx, base, 0x80003210u);
  return;
}
PPC_WEAK_FUNC(print_80003200) { __imp__print_80003200(ctx, base); }

// 80003300 - 80003308 (twice)
PPC_FUNC_IMPL(__imp__twice_80003300) {
  PPC_TRACE_ENTER(0x80003300u);
  ::ppc::op::add(ctx, 3, 3, 3, 0, 0);
  return;
}
PPC_WEAK_FUNC(twice_80003300) { __imp__twice_80003300(ctx, base); }

static const ::ppc::FuncMapping kFunctions[] = {
    {0x80003100u, start_80003100},
    {0x80003200u, print_80003200},
    {0x80003300u, twice_80003300},
};

extern const ::ppc::RecompiledModule g_module = {
    kFunctions,
    sizeof(kFunctions) / sizeof(kFunctions[0]),
    nullptr,
    0,
    0x80003100u,
    0x80108000u,
    0x80110000u,
};

}  // namespace guest

namespace {

using ppc::u32;
using ppc::u8;

void put(std::vector<u8>& d, std::size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<u8>(v >> (24 - 8 * i));
}

// A DOL with one text section (zeros: the code is recompiled), one data section holding
// the two lines, and a bss range.
std::vector<u8> sample_dol() {
  std::vector<u8> d(0x100 + 0x200 + 16, 0);
  put(d, 0x00, 0x100);       // text 0 offset
  put(d, 0x48, 0x80003100);  // text 0 address
  put(d, 0x90, 0x200);       // text 0 size
  put(d, 0x1C, 0x300);       // data 0 offset
  put(d, 0x64, 0x80100000);  // data 0 address
  put(d, 0xAC, 16);          // data 0 size
  put(d, 0xD8, 0x80100100);  // bss
  put(d, 0xDC, 0x40);
  put(d, 0xE0, 0x80003100);  // entry
  const char text[] = "hello\nworld\n";
  std::memcpy(&d[0x300], text, 12);
  return d;
}

class GuestRuntime : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ppc::map_guest_memory(memory_, &error_)) << error_; }
  void TearDown() override { ppc::unmap_guest_memory(memory_); }
  ppc::GuestMemory memory_;
  std::string error_;
};

// Runs `body` with standard output going to a temporary file and returns what it wrote.
template <class F>
std::string capture_stdout(F body) {
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  const int saved = ::dup(1);
  ::dup2(::fileno(file), 1);
  body();
  ::dup2(saved, 1);
  ::close(saved);
  std::string out;
  std::rewind(file);
  for (int ch; (ch = std::fgetc(file)) != EOF;) out += static_cast<char>(ch);
  std::fclose(file);
  return out;
}

TEST_F(GuestRuntime, RunsTheModuleFromTheDolToItsExit) {
  const std::vector<u8> dol = sample_dol();
  std::memset(memory_.base + 0x80100100u, 0x5A, 0x40);
  u32 entry = 0;
  ASSERT_TRUE(ppc::load_dol(memory_.base, dol.data(), dol.size(), &entry, &error_)) << error_;
  EXPECT_EQ(entry, 0x80003100u);
  EXPECT_EQ(memory_.base[0x80100100u], 0);  // bss zeroed
  EXPECT_EQ(memory_.base[0x8010013Fu], 0);

  ppc::Context ctx;
  ppc::reset_context(ctx, memory_.base, guest::g_module);
  EXPECT_EQ(ctx.gpr[1], ppc::kStackTop);
  EXPECT_EQ(ctx.gpr[2], 0x80110000u);
  int status = -1;
  const std::string out = capture_stdout([&] { status = ppc::run_module(ctx, memory_.base, guest::g_module); });
  EXPECT_EQ(out, "hello\nworld\n");
  EXPECT_EQ(status, 42);
  EXPECT_EQ(ppc::Mem::Ram::read<u32>(memory_.base, ppc::kStackTop - 8), 0x80108000u);  // r13 as stored
  EXPECT_EQ(ppc::Mem::Ram::read<u32>(memory_.base, ppc::kStackTop - 16), ppc::kStackTop);  // back chain
  // The uncached mirror shows the same RAM.
  EXPECT_EQ(std::memcmp(memory_.base + 0xC0100000u, "hello\n", 6), 0);
}

TEST_F(GuestRuntime, WriteRefusesForeignDescriptorsAndBuffersOutsideRam) {
  ppc::Context ctx;
  struct Row {
    u32 fd, buffer, length, result;
    bool failed;
  } rows[] = {
      {5, 0x80100000u, 4, EBADF, true},
      {1, 0x00001000u, 4, EFAULT, true},
      {1, 0x83FFFFFEu, 4, EFAULT, true},  // runs past the end of RAM
      {1, 0x80100000u, 0, 0, false},
  };
  for (const Row& r : rows) {
    ctx.gpr[0] = 4;
    ctx.gpr[3] = r.fd;
    ctx.gpr[4] = r.buffer;
    ctx.gpr[5] = r.length;
    ppc::linux_syscall(ctx, memory_.base, 0x80003000u);
    EXPECT_EQ(ctx.gpr[3], r.result) << r.fd << " " << r.buffer;
    EXPECT_EQ((ctx.cr[0] & ppc::kCrSo) != 0, r.failed) << r.fd << " " << r.buffer;
  }
  ctx.gpr[0] = 20;  // getpid: not offered
  ppc::linux_syscall(ctx, memory_.base, 0x80003000u);
  EXPECT_EQ(ctx.gpr[3], static_cast<u32>(ENOSYS));
  ctx.gpr[0] = 234;
  ctx.gpr[3] = 0x103;
  try {
    ppc::linux_syscall(ctx, memory_.base, 0x80003000u);
    ADD_FAILURE() << "exit returned";
  } catch (const ppc::GuestExit& e) {
    EXPECT_EQ(e.code, 3);
  }
}

TEST_F(GuestRuntime, RejectsDolsThatDoNotFit) {
  std::vector<u8> dol = sample_dol();
  struct Row {
    std::size_t field;
    u32 value;
    const char* error;
  } rows[] = {
      {0xAC, 0x1000, "Section 7 of the executable extends past the end of the file."},
      {0x64, 0x00001000, "Section 7 of the executable at 0x00001000 lies outside RAM."},
      {0x48, 0x83FFFF00, "Section 0 of the executable at 0x83FFFF00 lies outside RAM."},
      {0xDC, 0x10000000, "The executable's bss range at 0x80100100 lies outside RAM."},
  };
  for (const Row& r : rows) {
    std::vector<u8> bad = dol;
    put(bad, r.field, r.value);
    EXPECT_FALSE(ppc::load_dol(memory_.base, bad.data(), bad.size(), nullptr, &error_));
    EXPECT_EQ(error_, r.error);
  }
  EXPECT_FALSE(ppc::load_dol(memory_.base, dol.data(), 0x80, nullptr, &error_));
  EXPECT_EQ(error_, "The executable is shorter than its 256-byte header.");
}

}  // namespace
