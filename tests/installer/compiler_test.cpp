#include <gtest/gtest.h>

#include "installer/compiler.h"
#include "installer/sha256.h"
#include "os/file_lock.h"
#include "support/http_server.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A package whose toolchain is a zip made here with the system's bsdtar.
struct Toolchain {
  TempDir dir;
  installer::Package package;
  std::vector<std::string> messages;
  // Collects each status message in order; progress fractions are dropped because these cases
  // check only the messages.
  installer::Reporter reporter{[this](const std::string& m) { messages.push_back(m); }, [](double) {}};
  // The zip lives beside the package folder, not inside it, so removing it later shows that a
  // second run needs no download.
  fs::path zip = dir / "toolchain.zip";
  // The folder find_compiler installs into: the program, the archive, the lock file and the
  // unpacking folder are all checked under it.
  fs::path tools = dir / "pkg" / "toolchain";

  // The archive's top folder is named by top, while the package always expects tc-1, so passing
  // another name gives an archive without the folder the package names.
  explicit Toolchain(const std::string& top = "tc-1") {
    write_text(dir / "src" / top / "bin" / "c++", "#!/bin/sh\necho compiler\n");
    write_text(dir / "src" / top / "docs" / "big.txt", "left out");
    // -C makes the entries start at the top folder, e.g. tc-1/bin/c++, rather than at a full path.
    auto made = spawn({"/usr/bin/bsdtar", "--format", "zip", "-cf", zip.string(), "-C", (dir / "src").string(), top});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    package.root = dir / "pkg";
    package.toolchain_url = "file://" + zip.string();
    package.toolchain_sha256 = installer::sha256_file(zip.string());
    package.toolchain_dir = "tc-1";
    package.toolchain_cxx = "bin/c++";
    package.toolchain_exclude = {"tc-1/docs/*"};
    package.cxx = {"g++"};  // never consulted while there is a toolchain
  }
  fs::path program() const { return tools / "tc-1" / "bin" / "c++"; }
  fs::path archive() const { return tools / "tc-1.zip"; }
  // An empty user choice sends find_compiler to the toolchain path.
  bool find(std::string* compiler, std::string* error) {
    return installer::find_compiler(package, "", reporter, compiler, error);
  }
  // Leaves the first bytes of the real zip where the download goes, as if an earlier download
  // stopped there; the next find must resume or restart from it.
  void partial_archive(std::size_t bytes) {
    fs::create_directories(tools);
    write_text(archive(), read_text(zip).substr(0, bytes));
  }
};

// The three messages of a successful download, fresh or resumed, in order; the URL is whichever
// address the package used.
const std::vector<std::string> kDownloadMessages(const std::string& url) {
  return {"Downloading the compiler (once, about 190 MB): " + url, "Checking the download",
          "Unpacking the compiler"};
}

}  // namespace

TEST(Toolchain, DownloadCheckUnpackOnceFromAFileAddress) {
  Toolchain t;
  std::string compiler, error;
  ASSERT_TRUE(t.find(&compiler, &error)) << error;
  EXPECT_EQ(compiler, t.program().string());
  EXPECT_EQ(t.messages, kDownloadMessages(t.package.toolchain_url));
  // After unpacking, both the downloaded archive and the temporary unpacking folder are gone.
  EXPECT_FALSE(fs::exists(t.archive()));
  EXPECT_FALSE(fs::exists(t.tools / "unpacking"));
  EXPECT_FALSE(fs::exists(t.tools / "tc-1" / "docs" / "big.txt"));  // excluded

  t.messages.clear();
  fs::remove(t.zip);  // a second run downloads nothing
  ASSERT_TRUE(t.find(&compiler, &error)) << error;
  EXPECT_EQ(compiler, t.program().string());
  // With the compiler already unpacked, nothing at all is reported.
  EXPECT_TRUE(t.messages.empty());
}

TEST(Toolchain, AWrongDigestDeletesTheArchive) {
  Toolchain t;
  const std::string real = t.package.toolchain_sha256;
  // A digest that differs from the real one; the error quotes both, the actual one first.
  t.package.toolchain_sha256 = std::string(64, '0');
  std::string compiler, error;
  EXPECT_FALSE(t.find(&compiler, &error));
  EXPECT_EQ(error, "the download's SHA-256 is " + real + ", expected " + std::string(64, '0'));
  // A mismatched download is deleted rather than kept for resuming, and nothing is unpacked.
  EXPECT_FALSE(fs::exists(t.archive()));
  EXPECT_FALSE(fs::exists(t.program()));
}

TEST(Toolchain, AnArchiveWithoutItsTopFolder) {
  Toolchain t("other-name");
  std::string compiler, error;
  EXPECT_FALSE(t.find(&compiler, &error));
  // Here the error ends with the colon and newline, with nothing after them.
  EXPECT_EQ(error, "cannot unpack the compiler into " + t.tools.string() + ":\n");
  EXPECT_FALSE(fs::exists(t.tools / "unpacking"));
}

TEST(Toolchain, AServerThatCannotResumeGetsExactlyOneFreshRequest) {
  Toolchain t;
  HttpServer server(read_text(t.zip), HttpServer::Mode::NoRanges);
  t.package.toolchain_url = server.url();
  t.partial_archive(100);
  std::string compiler, error;
  ASSERT_TRUE(t.find(&compiler, &error)) << error;
  // Two requests: the resume attempt asking for bytes from 100 on, then one plain request after
  // the server ignores the range; ranges() gives an empty string for a request without a range.
  EXPECT_EQ(server.requests(), 2);
  EXPECT_EQ(server.ranges(), (std::vector<std::string>{"100-", ""}));
  EXPECT_TRUE(fs::exists(t.program()));
}

TEST(Toolchain, APartialDownloadIsResumed) {
  Toolchain t;
  HttpServer server(read_text(t.zip), HttpServer::Mode::Ranges);
  t.package.toolchain_url = server.url();
  t.partial_archive(100);
  std::string compiler, error;
  ASSERT_TRUE(t.find(&compiler, &error)) << error;
  // A server that honours ranges is asked once, for the rest from byte 100, and the messages are
  // the same as for a fresh download.
  EXPECT_EQ(server.ranges(), std::vector<std::string>{"100-"});
  EXPECT_EQ(t.messages, kDownloadMessages(server.url()));
}

TEST(Toolchain, AFailedDownloadSaysSoAndKeepsThePartialArchive) {
  Toolchain t;
  HttpServer server("", HttpServer::Mode::NotFound);
  t.package.toolchain_url = server.url();
  t.partial_archive(100);
  std::string compiler, error;
  EXPECT_FALSE(t.find(&compiler, &error));
  const std::string head =
      "cannot download " + server.url() + " (check the internet connection and run Varnok again):\n";
  EXPECT_EQ(error.substr(0, head.size()), head);
  EXPECT_NE(error.find("404"), std::string::npos) << error;
  // The part after the head is kept within a fixed length, however much the server's reply holds.
  EXPECT_LE(error.size(), head.size() + 603);
  // A failed download keeps the partial archive so a later run can resume from it.
  EXPECT_TRUE(fs::exists(t.archive()));
}

TEST(Toolchain, AnotherInstallRunningIsSaidInASentence) {
  Toolchain t;
  fs::create_directories(t.tools);
  os::FileLock other;
  // Taking the toolchain lock here makes find_compiler meet it as already taken.
  ASSERT_EQ(other.try_lock(t.tools / ".lock-toolchain"), os::FileLock::Result::Taken);
  std::string compiler, error;
  EXPECT_FALSE(t.find(&compiler, &error));
  EXPECT_EQ(error, "another Varnok build is installing the compiler right now; run it again when that one has "
                   "finished");
  // The refusal comes before any download message is reported.
  EXPECT_TRUE(t.messages.empty());
}

// Candidates are probed by running them, so the expected results depend on the compilers installed
// where this runs, as the comment below describes.
TEST(Compiler, TheUsersChoiceAndTheCandidates) {
  TempDir dir;
  installer::Package package;
  package.root = dir.path();
  package.toolchain_url = "file:///never/used.zip";  // the user's choice comes first
  installer::Reporter reporter{[](const std::string&) {}, [](double) {}};
  std::string compiler, error;
  // A user-named compiler wins even though a toolchain address is set; it is accepted once it
  // runs.
  EXPECT_TRUE(installer::find_compiler(package, "g++", reporter, &compiler, &error)) << error;
  EXPECT_EQ(compiler, "g++");
  EXPECT_FALSE(installer::find_compiler(package, "no-such-c++", reporter, &compiler, &error));
  EXPECT_EQ(error, "cannot run the compiler no-such-c++");

  // Candidates: clang 14 runs but is too old; g++ 12 is taken.
  package.toolchain_url.clear();
  package.cxx = {"no-such-c++", "clang++", "g++"};
  ASSERT_TRUE(installer::find_compiler(package, "", reporter, &compiler, &error)) << error;
  EXPECT_EQ(compiler, "g++");
  // The probe source written while testing candidates is removed afterwards.
  EXPECT_FALSE(fs::exists(dir / "build" / "compiler-probe.cpp"));

  package.cxx = {"no-such-c++", "clang++", "clang++-14"};
  EXPECT_FALSE(installer::find_compiler(package, "", reporter, &compiler, &error));
  // Every tried name appears in order, and a candidate that ran but was too old is named at the
  // end.
  EXPECT_EQ(error, "no C++ compiler found (tried no-such-c++ clang++ clang++-14). Install GCC 12 or later, or "
                   "Clang 16 or later: on Ubuntu 22.04, sudo apt install g++-12; on newer systems, sudo apt "
                   "install g++. (clang++ is too old.)");
}
