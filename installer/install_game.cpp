/*
 * Builds one game from start to finish. install_game takes a per-game file lock in build/ and
 * clears build/<id>. recompile then extracts and checks main.dol and runs the recompiler into
 * generated/. The runtime, game and generated sources are compiled in parallel from one shared
 * command line, then linked inside the build folder, and the result is renamed over the installed
 * program, so a failure at any earlier step leaves that program as it was. Cancellation is checked
 * between steps and as each compile job finishes; at the end the image is remembered and the build
 * folder is emptied unless it is to be kept.
 */
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/images.h"
#include "disc/image.h"
#include "disc/sha1.h"
#include "installer/build.h"
#include "installer/images.h"
#include "installer/fail.h"
#include "installer/process.h"
#include "installer/remove_inside.h"
#include "installer/work_folder.h"
#include "os/atomic_write.h"
#include "os/file_lock.h"
#include "os/utf8.h"
#include "recomp/config.h"
#include "recomp/dol.h"
#include "recomp/file_io.h"
#include "recomp/generate.h"
#include "recomp/program.h"
#include "recomp/symbols.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

// Without a cancel flag, a build is never cancelled.
bool cancelled(const BuildOptions& options) { return options.cancel && options.cancel->load(); }

// A compiler or linker that runs out of disk space says so somewhere in its output, in
// its own words around it; the user gets one sentence that says what was being made.
// "" when the output holds no such report.
constexpr const char* kNoSpace = "No space left on device";

// Example: output containing the phrase gives "linking X failed: No space left on device (free
// some space and build again)", and the rest of the output is left out.
std::string no_space_failure(const std::string& work, const std::string& output) {
  if (output.find(kNoSpace) == std::string::npos) return "";
  return work + " failed: " + kNoSpace + " (free some space and build again)";
}

// Eight uppercase hex digits with leading zeros: 0x1A2B gives "00001A2B".
std::string hex8(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The recompiler's report goes with the build folder; when it holds warnings it is kept
// where the user can read it after the build: in the user folder's logs, else beside
// the build folder. Without warnings, a report kept by an earlier build is removed.
void keep_report(const Package& package, const GameInfo& game, const fs::path& generated, uint64_t warnings,
                 const Reporter& reporter) {
  // The user logs folder is tried first, and the build folder serves as the fallback.
  const std::string name = "recomp-report-" + game.id + ".txt";
  const fs::path places[] = {package.root / "user" / "logs" / name, package.root / "build" / name};
  if (warnings == 0) {  // a report kept from an earlier build no longer holds
    std::error_code ec;
    for (const fs::path& place : places) fs::remove(place, ec);
    return;
  }
  const std::string noted = "The recompiler noted " + std::to_string(warnings) +
                            (warnings == 1 ? " warning" : " warnings") + " about the executable";
  const std::string report = os::utf8(generated / "recomp_report.txt");
  std::vector<uint8_t> bytes;
  std::string error;
  // If the read fails, or both writes fail, the message carries the last error that was stored.
  if (recomp::read_file(report, &bytes, &error)) {
    for (const fs::path& place : places) {
      if (os::write_file_atomically(os::utf8(place), bytes.data(), bytes.size(), &error)) {
        reporter.message(noted + "; its report is kept in " + os::utf8(place));
        return;
      }
    }
  }
  reporter.message(noted + ", but its report cannot be kept: " + error);
}

// The sources of a game, in compile order: the common runtime, the game's own, then
// the generated files in plain path order.
std::vector<fs::path> source_list(const Package& package, const GameInfo& game, const fs::path& generated) {
  std::vector<fs::path> sources;
  for (const std::string& name : package.common_sources)
    sources.push_back(package.sdk_dir / "games" / "common" / name);
  for (const std::string& name : package.game_sources) sources.push_back(game.dir / name);
  std::vector<fs::path> produced;
  std::error_code ec;
  // A listing error ends the scan without a message. Only .cpp files directly in the folder are
  // taken; subfolders are not entered.
  for (fs::directory_iterator it(generated, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".cpp") produced.push_back(it->path());
  // Sorting makes compile order and object numbering independent of the directory's listing order.
  std::sort(produced.begin(), produced.end());
  sources.insert(sources.end(), produced.begin(), produced.end());
  return sources;
}

// The flags shared by every source; install_game appends the -c and -o arguments for each one.
std::vector<std::string> compile_line(const Package& package, const GameInfo& game, const std::string& compiler,
                                      const fs::path& generated) {
  std::vector<std::string> line{compiler};
  line.insert(line.end(), package.cxx_flags.begin(), package.cxx_flags.end());
  line.push_back("-I" + os::utf8(package.sdk_dir / "include"));
  line.push_back("-I" + os::utf8(generated));
  line.push_back("-I" + os::utf8(package.sdk_dir / "games" / "common"));
  std::string symbols = os::utf8((game.dir / "config" / "symbols.txt").lexically_relative(package.root));
  // The path is relative to the package root and uses forward slashes, for example
  // games/x/config/symbols.txt.
  std::replace(symbols.begin(), symbols.end(), '\\', '/');
  // Each value becomes a quoted, escaped literal, so a title containing a quote still gives a
  // valid macro value.
  line.push_back("-DVARNOK_GAME_ID=" + c_string_literal(game.id));
  line.push_back("-DVARNOK_GAME_TITLE=" + c_string_literal(game.title));
  line.push_back("-DVARNOK_DOL_SHA1=" + c_string_literal(game.dol_sha1));
  line.push_back("-DVARNOK_SYMBOLS=" + c_string_literal(symbols));
  return line;
}

std::vector<std::string> link_line(const Package& package, const std::string& compiler,
                                   const std::vector<std::string>& objects, const fs::path& output) {
  std::vector<std::string> line{compiler};
  line.insert(line.end(), objects.begin(), objects.end());
  line.insert(line.end(), package.link_flags.begin(), package.link_flags.end());
  // The group wrap lets the package's libraries resolve references among themselves, whatever
  // order they are listed in.
  if (package.link_group) line.push_back("-Wl,--start-group");
  for (const std::string& lib : package.libs) line.push_back(os::utf8(package.sdk_dir / lib));
  if (package.link_group) line.push_back("-Wl,--end-group");
  line.insert(line.end(), package.system_libs.begin(), package.system_libs.end());
  line.push_back("-o");
  line.push_back(os::utf8(output));
  return line;
}

// Extracts and checks main.dol, then runs the recompiler into build/<id>/generated.
bool recompile(const Package& package, const GameInfo& game, const std::string& image, const fs::path& work,
               const Reporter& reporter, const BuildOptions& options, std::string* error) {
  reporter.message("Reading " + image);
  disc::Image disc;
  if (!disc.open(image, error)) return false;
  std::vector<std::uint8_t> dol_bytes;
  if (!disc.read_dol(&dol_bytes)) return fail(error, image + ": cannot read its main.dol");
  // The SHA-1 of main.dol decides whether the image is accepted. A different header id is only
  // noted below.
  const std::string digest = disc::to_hex(disc::sha1(dol_bytes.data(), dol_bytes.size()));
  if (digest != game.dol_sha1)
    return fail(error, image + ": its main.dol (SHA-1 " + digest + ") is not the supported release of " +
                           game.title + " (SHA-1 " + game.dol_sha1 + ")");
  if (disc.game_id() != game.id)
    reporter.message("Its header says " + printable(disc.game_id()) + ", but it holds " + game.id +
                     "'s executable: fine.");
  const std::string dol_path = os::utf8(work / "main.dol");
  // The recompiler reads the executable from a file, so it is written into the work folder first.
  if (!os::write_file_atomically(dol_path, dol_bytes.data(), dol_bytes.size(), error)) return false;
  if (cancelled(options)) return fail(error, "cancelled");

  reporter.message("Recompiling " + game.title);
  recomp::Config config;
  // recomp.toml supplies the settings; dol, symbols and directory then overwrite whatever it set
  // for them.
  if (!config.load(os::utf8(game.dir / "recomp.toml"), error)) return false;
  config.dol = dol_path;
  config.symbols = os::utf8(game.dir / "config" / "symbols.txt");
  config.directory = os::utf8(work / "generated");
  recomp::Dol dol;
  recomp::SymbolFile symbols;
  recomp::Program program;
  recomp::GenerateStats stats;
  // The chain stops at the first step that fails, and that step's error is the one kept.
  if (!dol.load(config.dol, error) || !symbols.load(config.symbols, error) ||
      !program.build(dol, &symbols, config, error) || !recomp::generate(program, config.directory, &stats, error))
    return false;
  // Warnings from building the program and from generating it are added together. The report is
  // kept before the entry check, so it survives if that check fails.
  keep_report(package, game, config.directory, program.warnings.size() + stats.warnings, reporter);
  // Without a function at the entry point the game could only stop at once.
  if (!program.function_at(dol.entry))
    return fail(error, "no recompiled function starts at the entry point " + hex8(dol.entry) + " of " + image +
                           "'s main.dol: " + config.symbols + " must give a function there");
  std::error_code ec;
  // main.dol is removed only on success; after a failure it stays in the work folder.
  fs::remove(work / "main.dol", ec);
  return true;
}

}  // namespace

std::string c_string_literal(const std::string& text) {
  std::string literal = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      literal += static_cast<char>(c);
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      literal += octal;
    }
  }
  return literal + "\"";
}

bool install_game(const Package& package, const GameInfo& game, const std::string& image,
                  const std::string& compiler, const BuildOptions& options, const Reporter& reporter,
                  std::string* error) {
  const fs::path builds = package.root / "build";
  const fs::path work = builds / game.id;
  const fs::path generated = work / "generated";
  const fs::path objects_dir = work / "obj";
  std::error_code ec;

  if (!check_work_folder(package.root, "build", error)) return false;
  // varnok-cli and the launcher share build/: one build of a game at a time.
  fs::create_directories(builds, ec);
  os::FileLock lock;
  const fs::path lock_file = builds / (".lock-" + game.id);
  std::string reason;
  switch (lock.try_lock(lock_file, &reason)) {
    case os::FileLock::Result::Taken:
      break;
    case os::FileLock::Result::Held:
      return fail(error, "another build of " + game.title + " is running right now; run this one again when "
                                                            "that one has finished");
    case os::FileLock::Result::Failed:
      return fail(error, "cannot lock " + os::utf8(lock_file) + " (" + reason + "), which keeps two builds of " +
                             game.title + " apart; remove whatever is in its place and build again");
  }

  // The work folder is cleared only after the lock is held, so it is never a running build's
  // folder.
  remove_inside(builds, work);
  fs::create_directories(objects_dir, ec);

  if (!recompile(package, game, image, work, reporter, options, error)) return false;
  if (cancelled(options)) return fail(error, "cancelled");

  const std::vector<fs::path> sources = source_list(package, game, generated);
  const std::vector<std::string> shared = compile_line(package, game, compiler, generated);
  std::vector<std::vector<std::string>> jobs;
  std::vector<std::string> objects;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // The index prefix keeps sources with the same stem apart: two main.cpp files become, for
    // example, 0_main.o and 5_main.o.
    objects.push_back(os::utf8(objects_dir / (std::to_string(i) + "_" + os::utf8(sources[i].stem()) + ".o")));
    std::vector<std::string> job = shared;
    job.insert(job.end(), {"-c", os::utf8(sources[i]), "-o", objects.back()});
    jobs.push_back(std::move(job));
  }
  unsigned parallel = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0; at least one job then runs.
  if (parallel == 0) parallel = 1;

  reporter.message("Compiling " + std::to_string(sources.size()) + " files (" + std::to_string(parallel) +
                   " at a time)");
  reporter.progress(0.0);
  std::size_t finished = 0;
  std::string failure;
  // Without cancel_stops_jobs, a cancel lets running jobs finish, and the callback's answers and
  // the checks below end the build.
  const std::atomic<bool>* stop_jobs = options.cancel_stops_jobs ? options.cancel : nullptr;
  const bool compiled = run_parallel(
      jobs, parallel,
      [&](std::size_t index, const ProcessResult& result) {
        ++finished;
        // Example: 30 finished jobs out of 120 report 0.25.
        reporter.progress(static_cast<double>(finished) / static_cast<double>(jobs.size()));
        if (result.exit_code == 0) return !cancelled(options);
        // Each failing job overwrites failure, so the last one to finish is the one reported; a
        // report of a full disk takes precedence over the raw output.
        failure = no_space_failure("compiling " + os::utf8(sources[index]) + " into " + objects[index], result.output);
        if (failure.empty()) failure = "compiling failed: " + os::utf8(sources[index]) + ":\n" + result.output;
        return false;
      },
      stop_jobs);
  // The cancel check comes first, so jobs that were stopped are reported as "cancelled" rather
  // than as a compile failure.
  if (cancelled(options)) return fail(error, "cancelled");
  if (!compiled) return fail(error, failure);

  reporter.message("Linking");
  const std::string program_name = game.executable + package.executable_suffix;
  // The program is linked inside the work folder, so the installed one is touched only by the
  // rename below.
  const fs::path linked = work / program_name;
  ProcessResult linking =
      run_process(link_line(package, compiler, objects, linked), "", std::chrono::milliseconds::zero(), stop_jobs);
  // A link that fails while a cancel is pending counts as cancelled.
  if (linking.exit_code != 0 && cancelled(options)) return fail(error, "cancelled");
  if (linking.exit_code != 0) {
    const std::string no_space = no_space_failure("linking " + os::utf8(linked), linking.output);
    return fail(error, no_space.empty() ? "linking failed:\n" + linking.output : no_space);
  }

  const fs::path installed = installed_program(package, game);
  fs::rename(linked, installed, ec);
  if (ec) return fail(error, "cannot replace " + os::utf8(installed) + " (is the game running?): " + ec.message());

  std::string remember_error;
  // Failing to remember the image is only reported; the build still counts as a success.
  if (!app::remember_image(package.root / "user", game.id, image, &remember_error))
    reporter.message(remember_error);
  // Only the work folder is emptied; the lock file stays in build/.
  if (!options.keep_build) remove_inside(builds, work);
  reporter.message(game.title + " is ready: " + os::utf8(installed));
  return true;
}

}  // namespace installer
