// Every program of the corpus, recompiled and built with the package runtime, prints
// the same bytes and ends with the same exit code as under qemu-ppc.
#include <gtest/gtest.h>

#include "pipeline.h"
#include "recomp/dol.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// r13 as the program's own start code sets it (lis r13, hi; addi r13, r13, lo), so that
// the recompiler knows the small-data base.
void small_data_base(recomp::Config& config) {
  recomp::Dol dol;
  std::string error;
  uint32_t lis = 0, addi = 0;
  if (!dol.load(config.dol, &error) || !dol.read_u32(dol.entry, &lis) || !dol.read_u32(dol.entry + 4, &addi)) return;
  if ((lis & 0xFFFF0000u) != 0x3DA00000u || (addi & 0xFFFF0000u) != 0x39AD0000u) return;
  config.sda_base = (lis << 16) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(addi & 0xFFFF)));
}

struct CorpusCase {
  e2e::GuestProgram program;
  bool small_data = false;
};
// CTest lists a case with its parameter: the program's name, not the record's bytes.
void PrintTo(const CorpusCase& c, std::ostream* out) { *out << c.program.name; }

const CorpusCase kCorpus[] = {
    {{"arith", {"arith.c", "arith_ops.S"}}},
    {{"memory", {"memory.c", "memory_ops.S"}}},
    {{"float", {"float.c"}}},
    {{"calls", {"calls.c"}}},
    {{"switch", {"switch.c", "switch_ops.S"}}},
    {{"sdata", {"sdata_start.S", "sdata.c"}, {"-msdata=sysv", "-G", "8"}, true}, true},
    {{"sample_game", {std::string(VARNOK_SOURCE_DIR) + "/sample/game/game.c"}}},
};

class Corpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(Corpus, RecompiledProgramMatchesQemu) {
  const CorpusCase& c = GetParam();
  TempDir dir;
  std::string log;
  e2e::GuestBuild guest;
  ASSERT_TRUE(e2e::build_guest(dir.path(), c.program, &guest, &log)) << log;
  const testing_support::Run reference = e2e::run_qemu(guest.elf);
  ASSERT_FALSE(reference.out.empty()) << reference.err;

  e2e::BuildSettings settings;
  if (c.small_data) settings.configure = small_data_base;
  e2e::NativeGame game;
  ASSERT_TRUE(e2e::build_native(dir.path(), c.program.name, guest.dol, guest.symbols, settings, &game, &log)) << log;
  const testing_support::Run native = e2e::run_native(game, dir / "user");
  EXPECT_EQ(native.out, reference.out) << native.err;
  EXPECT_EQ(native.exit_code, reference.exit_code) << native.err;
  EXPECT_EQ(native.err.find("[crash]"), std::string::npos) << native.err;
  RecordProperty("guest_instructions", std::to_string(game.stats.instructions));
}

INSTANTIATE_TEST_SUITE_P(Programs, Corpus, testing::ValuesIn(kCorpus),
                         [](const testing::TestParamInfo<CorpusCase>& info) { return info.param.program.name; });

}  // namespace
