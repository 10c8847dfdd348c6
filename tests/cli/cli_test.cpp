// varnok-cli as a user meets it: the real program, started in package folders.
#include <gtest/gtest.h>

#include "support/spawn.h"
#include "support/temp_dir.h"

using testing_support::spawn;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

const std::string kUsage =
    "usage: varnok-cli [IMAGE...] [--force] [--jobs N] [--cxx COMPILER]\n"
    "                      [--keep-build]\n"
    "\n"
    "Builds the games from your disc images (.iso / .gcm). Without images, it uses\n"
    "the ones the games were built from before, then those in ISO/ and private/.\n"
    "Varnok, the launcher next to it, does the same in a window.\n";

// A copy of varnok-cli in a folder of its own: it loads the package from there.
std::string install_cli(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto target = folder / "varnok-cli";
  std::filesystem::copy_file(VARNOK_CLI, target);
  return target.string();
}

void write_package(const std::filesystem::path& root) {
  write_text(root / "sdk" / "package.toml", "version = '1.0.4'\ngames = ['tl1']\n");
  write_text(root / "sdk" / "games" / "tl1" / "game.toml",
             "id = 'GZXE01'\ntitle = 'Tarnello'\ndol_sha1 = ''\nexecutable = 'varnok-tl1'\n");
}

}  // namespace

TEST(Cli, Help) {
  EXPECT_EQ(kUsage.size(), 318u + 1);
  for (const char* flag : {"-h", "--help"}) {
    auto run = spawn({VARNOK_CLI, flag});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "");
  }
}

TEST(Cli, OptionErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const std::string jobs = "give a number from 1 to 256\n";
  const Case cases[] = {
      {{"--jobs", "257"}, 2, "--jobs 257: " + jobs},
      {{"--jobs", "4x"}, 2, "--jobs 4x: " + jobs},
      {{"--jobs", ""}, 2, "--jobs : " + jobs},
      {{"--jobs", "0"}, 2, "--jobs 0: " + jobs},
      {{"--jobs", "0", "-h"}, 2, "--jobs 0: " + jobs},
      {{"--cxx"}, 2, kUsage},
      {{"--jobs"}, 2, kUsage},
      {{"--Force"}, 2, kUsage},
      {{"--force=1"}, 2, kUsage},
      {{"-"}, 2, kUsage},
      {{"--"}, 2, kUsage},
      {{"image.iso", "-x", "-h"}, 2, kUsage},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{VARNOK_CLI};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = spawn(argv);
    EXPECT_EQ(run.exit_code, c.code) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
  }
  auto run = spawn({VARNOK_CLI, "-h", "--jobs", "0"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, kUsage);
}

TEST(Cli, AcceptedValuesReachThePackageLoad) {
  // 256 jobs and a --cxx value that looks like an option are accepted: the run goes
  // on to load the package, which this empty folder is not.
  TempDir dir;
  const std::string cli = install_cli(dir / "empty");
  for (auto args : {std::vector<std::string>{cli, "--jobs", "256"}, {cli, "--cxx", "--force"}, {cli, " 12"}}) {
    auto run = spawn(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("cannot read " + (dir / "empty" / "sdk" / "package.toml").string(), 0), 0u) << run.err;
  }
}

TEST(Cli, OutsideAPackage) {
  TempDir dir;
  const std::string cli = install_cli(dir / "empty");
  auto run = spawn({cli});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cannot read " + (dir / "empty" / "sdk" / "package.toml").string() +
                         "\n\nVarnok must be run from its unpacked package folder: unpack the whole "
                         "Varnok archive first (on Windows, right-click the zip and choose Extract All), "
                         "then run Varnok from the folder it makes.\n");
}

TEST(Cli, AFolderThatCannotBeWritten) {
  TempDir dir;
  const auto root = dir / "pkg";
  write_package(root);
  write_text(root / "build", "a file where the build folder must be");
  const std::string cli = install_cli(root);
  auto run = spawn({cli});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "Varnok 1.0.4 installer\n\n");
  EXPECT_EQ(run.err.rfind("Varnok cannot write to its folder, " + root.string() + " (", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("). Move the Varnok folder somewhere you can write to"), std::string::npos);
}
