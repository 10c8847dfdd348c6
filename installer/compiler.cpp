/*
 * Finds a C++ compiler in one of three ways, in this order of precedence: the compiler the caller
 * names, checked only by running it with --version; the package's own toolchain, downloaded with
 * curl into <root>/toolchain under a file lock, checked against its SHA-256, unpacked with bsdtar
 * into a scratch folder and renamed into place; or the first of the package's candidates that runs
 * and compiles a version probe. Each way reports failure through fail with one sentence, and tail
 * keeps the tool output quoted in those sentences short.
 */
#include "installer/compiler.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "installer/fail.h"
#include "installer/process.h"
#include "installer/remove_inside.h"
#include "installer/sha256.h"
#include "installer/work_folder.h"
#include "installer/writable.h"
#include "os/atomic_write.h"
#include "os/file_lock.h"
#include "os/utf8.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

// The system's own download and unpacking tools, by fixed paths: never ones found on
// the search path or named by the environment.
constexpr const char* kCurl = "/usr/bin/curl";
constexpr const char* kTar = "/usr/bin/bsdtar";

// When curl exits with this code, the partial archive is deleted and the download starts again
// from the beginning. Otherwise "-C -" would keep trying to resume from the file already on disk.
constexpr int kCurlCannotResume = 33;
// 40 tries with 250 ms between them: 39 waits, just under ten seconds in all.
constexpr int kMoveAttempts = 40;
constexpr auto kMoveWait = std::chrono::milliseconds(250);
// The most bytes of tool output, after tail, that an error sentence quotes.
constexpr std::size_t kTailLimit = 600;
// The limit passed to run_process for each --version run.
constexpr std::chrono::seconds kVersionTimeLimit{30};

// Fails to compile on Clang before 16 (other than Apple's) and on GCC before 12.
constexpr const char kProbe[] =
    "#if !defined(__apple_build_version__) && defined(__clang__) && __clang_major__ < 16\n"
    "#error Clang 16\n"
    "#elif !defined(__clang__) && defined(__GNUC__) && __GNUC__ < 12\n"
    "#error GCC 12\n"
    "#endif\n";
// Pins the probe's length without its terminating NUL. That is the byte count choose_candidate
// writes, so any edit to the probe text must update this number.
static_assert(sizeof kProbe - 1 == 185);

// A compiler counts as working only when "--version" exits with code 0.
bool works(const std::string& compiler) {
  return run_process({compiler, "--version"}, "", kVersionTimeLimit).exit_code == 0;
}

// Moves the unpacked folder into place; a rename can fail while something (a virus
// scanner, an indexer) still looks at the fresh files, so it is tried for ten seconds.
std::string move_into_place(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // No message is returned here; install_toolchain then finds no program and fails with an empty
  // detail.
  if (!fs::exists(from, ec)) return "";  // the archive had no such top folder
  for (int attempt = 1;; ++attempt) {
    fs::rename(from, to, ec);
    if (!ec) return "";
    // Only the error of the last rename is reported; the earlier ones are dropped.
    if (attempt == kMoveAttempts) return "cannot move it into place: " + ec.message();
    std::this_thread::sleep_for(kMoveWait);
  }
}

// An existing compiler program is reused at once. Otherwise the lock is taken, existence is
// checked again, and then the download, check, unpack and move follow, with success judged only by
// the program existing at the end.
bool install_toolchain(const Package& package, const Reporter& reporter, std::string* compiler,
                       std::string* error) {
  const fs::path tools = package.root / "toolchain";
  const fs::path final_dir = tools / package.toolchain_dir;
  const fs::path program = final_dir / package.toolchain_cxx;
  if (!check_work_folder(package.root, "toolchain", error)) return false;
  std::error_code ec;
  if (fs::exists(program, ec)) {
    *compiler = os::utf8(program);
    return true;
  }
  // The writable check comes after the existence check, so a package that already holds the
  // toolchain works even in a folder that cannot be written.
  if (!check_writable(package.root, error)) return false;
  fs::create_directories(tools, ec);

  // varnok-cli and the launcher share this folder: one install at a time.
  os::FileLock lock;
  std::string reason;
  switch (lock.try_lock(tools / ".lock-toolchain", &reason)) {
    case os::FileLock::Result::Taken:
      break;
    case os::FileLock::Result::Held:
      return fail(error, "another Varnok build is installing the compiler right now; run it again when "
                         "that one has finished");
    case os::FileLock::Result::Failed:
      return fail(error, "cannot lock " + os::utf8(tools / ".lock-toolchain") + " (" + reason +
                             "), which keeps two installs of the compiler apart; remove whatever is in its place "
                             "and run again");
  }
  if (fs::exists(program, ec)) {  // the other one finished meanwhile
    *compiler = os::utf8(program);
    return true;
  }

  // curl and bsdtar get bare names relative to tools, which is passed to run_process as its
  // folder, so the archive ends up at archive_path.
  const std::string archive = package.toolchain_dir + ".zip";
  const fs::path archive_path = tools / archive;
  reporter.message("Downloading the compiler (once, about 190 MB): " + package.toolchain_url);
  // -f fails on HTTP errors, -L follows redirects, and -C - resumes a partial file left by an
  // earlier run.
  const std::vector<std::string> download = {kCurl, "-fL", "--retry", "3", "-C", "-", "-o", archive,
                                             package.toolchain_url};
  ProcessResult result = run_process(download, os::utf8(tools));
  if (result.exit_code == kCurlCannotResume) {
    fs::remove(archive_path, ec);
    result = run_process(download, os::utf8(tools));
  }
  if (result.exit_code != 0)
    return fail(error, "cannot download " + package.toolchain_url +
                           " (check the internet connection and run Varnok again):\n" +
                           tail(result.output, kTailLimit));

  reporter.message("Checking the download");
  const std::string digest = sha256_file(os::utf8(archive_path));
  // A mismatching archive is deleted, so the next run downloads it afresh instead of resuming a
  // bad file.
  if (digest != package.toolchain_sha256) {
    fs::remove(archive_path, ec);
    return fail(error, "the download's SHA-256 is " + digest + ", expected " + package.toolchain_sha256);
  }

  reporter.message("Unpacking the compiler");
  const fs::path unpacking = tools / "unpacking";
  // Leftovers from an interrupted unpack are cleared first, so they cannot mix with the new files.
  remove_inside(tools, unpacking);
  fs::create_directories(unpacking, ec);
  std::vector<std::string> unpack = {kTar, "-xf", archive, "-C", "unpacking"};
  // Each exclude pattern becomes its own pair of arguments.
  for (const std::string& pattern : package.toolchain_exclude) {
    unpack.push_back("--exclude");
    unpack.push_back(pattern);
  }
  result = run_process(unpack, os::utf8(tools));
  std::string detail;
  // If tar fails, the old final_dir is left untouched. Only after a successful unpack is it
  // cleared and replaced by the rename.
  if (result.exit_code != 0) {
    detail = tail(result.output, kTailLimit);
  } else {
    remove_inside(tools, final_dir);
    detail = move_into_place(unpacking / package.toolchain_dir, final_dir);
  }
  remove_inside(tools, unpacking);

  // The archive is deleted only on success, so after a failed unpack the checked archive stays for
  // the next run.
  if (fs::exists(program, ec)) {
    fs::remove(archive_path, ec);
    *compiler = os::utf8(program);
    return true;
  }
  return fail(error, "cannot unpack the compiler into " + os::utf8(tools) + ":\n" + detail);
}

// Tries package.cxx in order. The first candidate that runs and compiles the probe from
// build/compiler-probe.cpp wins.
bool choose_candidate(const Package& package, std::string* compiler, std::string* error) {
  if (!check_work_folder(package.root, "build", error)) return false;
  const std::string probe = os::utf8(package.root / "build" / "compiler-probe.cpp");
  std::string too_old;
  for (const std::string& candidate : package.cxx) {
    if (!works(candidate)) continue;
    if (!os::write_file_atomically(probe, kProbe, sizeof kProbe - 1, nullptr)) {
      *compiler = candidate;  // no place for the probe: take it untested
      return true;
    }
    // -fsyntax-only only parses the probe and writes no output. Any failure here, whatever the
    // cause, counts the candidate as too old.
    const int code = run_process({candidate, "-std=c++20", "-fsyntax-only", probe}, "").exit_code;
    std::error_code ec;
    fs::remove(os::utf8_path(probe), ec);
    if (code == 0) {
      *compiler = candidate;
      return true;
    }
    // Only the first candidate that ran but failed the probe is named in the message.
    if (too_old.empty()) too_old = candidate;
  }
  std::string text = "no C++ compiler found (tried";
  // Every candidate is listed, including those that did not run at all.
  for (const std::string& candidate : package.cxx) text += " " + candidate;
  text += "). Install GCC 12 or later, or Clang 16 or later: on Ubuntu 22.04, sudo apt install g++-12; "
          "on newer systems, sudo apt install g++.";
  if (!too_old.empty()) text += " (" + too_old + " is too old.)";
  return fail(error, text);
}

}  // namespace

// Example: 1000 bytes with a limit of 600 give "..." followed by the last 600 bytes, 603 bytes in
// all.
std::string tail(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  return "..." + text.substr(text.size() - limit);
}

bool find_compiler(const Package& package, const std::string& cxx, const Reporter& reporter,
                   std::string* compiler, std::string* error) {
  // A compiler the user names wins and is never probed for its version.
  if (!cxx.empty()) {
    if (!works(cxx)) return fail(error, "cannot run the compiler " + cxx);
    *compiler = cxx;
    return true;
  }
  // A package that names a toolchain URL never looks at its candidates.
  if (!package.toolchain_url.empty()) return install_toolchain(package, reporter, compiler, error);
  return choose_candidate(package, compiler, error);
}

}  // namespace installer
