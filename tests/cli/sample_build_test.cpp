// varnok-cli builds the sample game in a copy of the package folder the build lays
// out, with the real g++; the built game prints what qemu-ppc prints for the same
// program.
#include <gtest/gtest.h>

#include "support/spawn.h"
#include "support/temp_dir.h"

using namespace testing_support;
namespace fs = std::filesystem;

TEST(SampleBuild, ForceJobsKeepBuildThenTheGameMatchesQemu) {
  TempDir dir;
  const fs::path root = dir / "Varnok";
  fs::create_directories(root);
  for (const char* part : {"varnok-cli", "sdk", "ISO", "private"})
    fs::copy(fs::path(VARNOK_PACKAGE) / part, root / part, fs::copy_options::recursive);

  auto run = spawn({(root / "varnok-cli").string(), "--force", "--jobs", "4", "--keep-build"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\rCompiling 14 files (4 at a time)\n\r    0%"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\r  100%\rLinking\n"), std::string::npos) << run.out;
  // The closing line names the package's own game program.
  EXPECT_NE(run.out.find("\nDone. Start a game with Varnok, or with varnok-sample.\n"), std::string::npos) << run.out;

  // Objects named by position and stem, the generated sources kept.
  const fs::path build = root / "build" / "VSMP01";
  for (const char* name : {"0_main.o", "8_game.o", "9_ppc_func_mapping.o", "10_ppc_recomp.0.o", "13_ppc_recomp.3.o"})
    EXPECT_TRUE(fs::exists(build / "obj" / name)) << name;
  EXPECT_TRUE(fs::exists(build / "generated" / "recomp_report.txt"));
  EXPECT_NE(read_text(root / "user" / "images.toml").find((root / "ISO" / "varnok-sample.iso").string()),
            std::string::npos);

  const std::string game = (root / "varnok-sample").string();
  auto version = spawn({game, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("Varnok 1.0.4:", 0), 0u) << version.out;

  auto recompiled = spawn({game});
  auto reference = spawn({"qemu-ppc", "-cpu", "750", VARNOK_SAMPLE_ELF});
  ASSERT_FALSE(reference.out.empty());
  EXPECT_EQ(recompiled.out, reference.out);
  EXPECT_EQ(recompiled.exit_code, reference.exit_code);

  // A second run finds the game built and looks for no compiler.
  run = spawn({(root / "varnok-cli").string(), "--cxx", "no-such-compiler"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Already built by this version (--force rebuilds it).\n"), std::string::npos);
}
