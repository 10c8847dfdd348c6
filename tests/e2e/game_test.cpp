// The built sample game as the launcher and the builder use it: its --version answer,
// the package folder the build lays out, the remembered image, the user-folder lock,
// refusing a foreign image, and crash reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/images.h"
#include "disc/image.h"
#include "disc/sha1.h"
#include "installer/package.h"
#include "pipeline.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using Result = testing_support::Run;
using testing_support::spawn;
using testing_support::TempDir;

// The package folder the build laid out; the tests run the shipped ISO inside it, and the sample
// ELF beside the build is the same game built for PowerPC, whose qemu-ppc run is the reference
// output.
const fs::path kPackage = VARNOK_PACKAGE_DIR;
const fs::path kSampleIso = kPackage / "ISO" / "varnok-sample.iso";
const fs::path kSampleElf = fs::path(VARNOK_SAMPLE_BUILD_DIR) / "sample.elf";

// The sample game built once from the laid-out package, as a package build makes it.
class SampleGame : public testing::Test {
 protected:
  // Runs once before all tests of the suite: reads the DOL out of the shipped ISO, hashes it,
  // recompiles and builds it with the first game's id, title and symbol file, and takes one
  // qemu-ppc run as the reference.
  static void SetUpTestSuite() {
    // Kept on the heap so the folder outlives every test; TearDownTestSuite deletes it, which
    // removes the built program.
    dir_ = new TempDir;
    std::string error, log;
    ASSERT_TRUE(installer::load_package(kPackage, &package_, &error)) << error;
    // Only the first game of the package is used; at(0) throws if the package lists none.
    const installer::GameInfo& info = package_.games.at(0);
    disc::Image image;
    ASSERT_TRUE(image.open(kSampleIso.string(), &error)) << error;
    std::vector<uint8_t> dol;
    ASSERT_TRUE(image.read_dol(&dol));
    // Hex SHA-1 of exactly the DOL bytes on the ISO, checked against the package's record in the
    // layout test.
    dol_sha1_ = disc::to_hex(disc::sha1(dol.data(), dol.size()));
    testing_support::write_bytes(dir_->path() / "main.dol", dol);
    e2e::BuildSettings settings;
    settings.game_id = info.id;
    settings.title = info.title;
    ASSERT_TRUE(e2e::build_native(dir_->path(), info.executable, dir_->path() / "main.dol",
                                  info.dir / "config" / "symbols.txt", settings, &game_, &log))
        << log;
    // build_native wrote its own image from these settings, but the tests run the shipped ISO,
    // whose DOL is byte for byte the one just recompiled.
    game_.image = kSampleIso;
    reference_ = e2e::run_qemu(kSampleElf);
  }
  static void TearDownTestSuite() { delete dir_; }

  // Shared by every test of the fixture and set only in SetUpTestSuite, so a test must copy rather
  // than modify them (RefusesAnImageOfAnotherRelease copies game_).
  static TempDir* dir_;
  static installer::Package package_;
  static std::string dol_sha1_;
  static e2e::NativeGame game_;
  static Result reference_;
};

TempDir* SampleGame::dir_ = nullptr;
installer::Package SampleGame::package_;
std::string SampleGame::dol_sha1_;
e2e::NativeGame SampleGame::game_;
Result SampleGame::reference_;

TEST_F(SampleGame, PackageLayoutNamesTheBuiltExecutable) {
  const installer::GameInfo& info = package_.games.at(0);
  EXPECT_EQ(info.dol_sha1, dol_sha1_);
  EXPECT_TRUE(disc::valid_game_id(info.id)) << info.id;
  EXPECT_TRUE(fs::exists(info.dir / "config" / "symbols.txt"));
  EXPECT_TRUE(fs::exists(info.dir / "recomp.toml"));
  // The version a built game reports is the package's own.
  const std::string define = "-DVARNOK_PACKAGE_VERSION=\"" + package_.version + "\"";
  // The define must appear verbatim, version in double quotes, among the package's compile flags;
  // this is what the --version answer prints.
  EXPECT_NE(std::find(package_.cxx_flags.begin(), package_.cxx_flags.end(), define), package_.cxx_flags.end());
  EXPECT_EQ(reference_.exit_code, 0);
  // The reference output must contain the well-known CRC-32 check value of "123456789", so the
  // guest program itself computed correctly.
  EXPECT_NE(reference_.out.find("crc32(\"123456789\") = 0xcbf43926"), std::string::npos) << reference_.out;
}

TEST_F(SampleGame, AnswersVersion) {
  const Result run = spawn({game_.program.string(), "--version"});
  EXPECT_EQ(run.exit_code, 0);
  // rfind with start 0 only matches at position 0, so this checks that the answer begins with
  // "Varnok <version>:".
  EXPECT_EQ(run.out.rfind("Varnok " + package_.version + ":", 0), 0u) << run.out;
}

TEST_F(SampleGame, RunsOnTheImageTheBuildRemembered) {
  // A program folder of its own, with the image remembered under a path that needs a
  // basic string with escapes in images.toml.
  TempDir home;
  const fs::path program = home / "varnok-sample";
  // The copy is run with no --user-dir, so its default user folder is home/user beside it, where
  // remember_image writes the list.
  fs::copy_file(game_.program, program);
  // An apostrophe and double quotes in the file name make images.toml store the path with escapes.
  const fs::path image = home / "it's \"mine\".iso";
  fs::copy_file(kSampleIso, image);
  std::string error;
  ASSERT_TRUE(app::remember_image(home / "user", package_.games.at(0).id, image.string(), &error)) << error;

  // No image on the command line: the game must find the remembered one; --game-log makes it
  // report its status on stderr.
  const Result run = spawn({program.string(), "--status", "0", "--game-log"});
  EXPECT_EQ(run.out, reference_.out) << run.err;
  EXPECT_EQ(run.exit_code, reference_.exit_code) << run.err;
  EXPECT_NE(run.err.find("[varnok] status"), std::string::npos);
  // The lock file is named after the game id, which proves the default folder was home/user.
  EXPECT_TRUE(fs::exists(home / "user" / ".lock-VSMP01"));  // the default user folder
}

TEST_F(SampleGame, OpensOnlyRegularFilesAndSaysWhy) {
  TempDir home;
  const fs::path program = home / "varnok-sample";
  fs::copy_file(game_.program, program);
  const std::string list = (home / "user" / "images.toml").string();

  // A folder where the list of images belongs ends the game with a sentence, not an abort.
  fs::create_directories(list);
  // Run with no arguments, so the game looks for images.toml, finds the folder made there, and
  // must end with exit code 1 and exactly this sentence.
  Result run = spawn({program.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "[unseen] The list of remembered disc images, " + list + ", is a folder, not a file.\n");
  // The folder is removed so remember_image can write the list for the pipe case.
  fs::remove(list);

  // A named pipe as the image is refused at once; the game does not wait for a writer.
  const fs::path fifo = home / "pipe.iso";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  ASSERT_TRUE(app::remember_image(home / "user", package_.games.at(0).id, fifo.string(), &error)) << error;
  // Exit code 1 with the message means the pipe was refused by its type; opening it for reading
  // would block with no writer.
  run = spawn({program.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "[unseen] The disc image " + fifo.string() + " is not a regular file (a pipe or a device?).\n");
}

TEST_F(SampleGame, TestMenuRequestIsAnsweredForTheUser) {
  TempDir user;
  // run_native puts --user-dir, --status 0 and the extra arguments before the image path.
  const Result run = e2e::run_native(game_, user.path(), {"--test-menu"});
  EXPECT_EQ(run.exit_code, 0);
  // Messages meant for the user start with "[unseen] ".
  EXPECT_NE(run.err.find("[unseen] "), std::string::npos) << run.err;
}

TEST_F(SampleGame, WaitsForTheLockAndGivesUpWhileAnotherHoldsIt) {
  TempDir user;
  const fs::path lock_file = user / ".lock-VSMP01";
  // O_CLOEXEC keeps this descriptor out of the spawned game, so only this test holds the lock.
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  // An open-file-description lock on the first byte, taken without waiting; it belongs to fd and
  // is released by closing fd below.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  // While the lock is held the game must print nothing and end with exit code 1.
  const Result held = e2e::run_native(game_, user.path());
  EXPECT_EQ(held.exit_code, 1);
  EXPECT_EQ(held.out, "");
  EXPECT_NE(held.err.find("[unseen] "), std::string::npos) << held.err;
  ::close(fd);
  // The same user folder, now unlocked, lets the game run to exit code 0.
  const Result free = e2e::run_native(game_, user.path());
  EXPECT_EQ(free.exit_code, 0) << free.err;
}

TEST_F(SampleGame, RefusesAnImageOfAnotherRelease) {
  TempDir dir;
  disc::Image image;
  std::string error;
  ASSERT_TRUE(image.open(kSampleIso.string(), &error)) << error;
  std::vector<uint8_t> dol;
  ASSERT_TRUE(image.read_dol(&dol));
  // Flipping the last byte changes the DOL's SHA-1, so it no longer matches the hash built into
  // the game.
  dol[dol.size() - 1] ^= 0xFF;  // another release: one byte differs
  e2e::NativeGame other = game_;
  other.image = dir / "other.iso";
  // Same game id, so only the DOL's content tells the release apart.
  testing_support::write_disc(other.image, "VSMP01", dol, {});
  const Result run = e2e::run_native(other, dir / "user");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("[unseen] "), std::string::npos) << run.err;

  e2e::NativeGame missing = game_;
  missing.image = dir / "missing.iso";
  // A path where no file exists also ends with exit code 1.
  EXPECT_EQ(e2e::run_native(missing, dir / "user").exit_code, 1);
}

TEST(Crash, FaultsAndFatalErrorsEndWithAReportAndCodeThree) {
  const struct {
    const char* name;
    const char* before;
    const char* reason;
  } cases[] = {
      {"crash_fault", "before the fault\n", "0x12345678"},  // a checked access
      {"crash_segv", "before the fault\n", "0x12345678"},   // a plain access that faults
      {"crash_fatal", "before the call\n", "0x80000100"},
  };
  // Each case builds its own guest program and native game in a fresh folder; SCOPED_TRACE names
  // the case in any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string log;
    e2e::GuestBuild guest;
    ASSERT_TRUE(e2e::build_guest(dir.path(), {c.name, {std::string(c.name) + ".c"}}, &guest, &log)) << log;
    e2e::NativeGame game;
    // Default settings: the sample package, id VE2E01 and the default title, with no recompiler
    // adjustments.
    ASSERT_TRUE(e2e::build_native(dir.path(), c.name, guest.dol, guest.symbols, {}, &game, &log)) << log;
    const Result run = e2e::run_native(game, dir / "user");
    EXPECT_EQ(run.exit_code, 3) << run.err;
    // Standard output must hold exactly the line before the crash, so nothing after the faulting
    // step ran.
    EXPECT_EQ(run.out, c.before);
    EXPECT_NE(run.err.find("[crash] "), std::string::npos) << run.err;
    const std::string report = read_text(dir / "user" / "crash-report.txt");
    // The crash report in the user folder must name the faulting address or the called target.
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
  }
}

}  // namespace
