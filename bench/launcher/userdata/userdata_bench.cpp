// The user's data at scale. A backup of a user folder of 2,000 files and 500 MB, beside
// `cp -a` of the same folder in the same run (best of three rounds each, alternating);
// and UserData.refresh over 100 backups of 1,000 files each: the first refresh, which
// walks every backup for its size, and the later ones, which remember the sizes. The
// folders are made in a fresh temporary folder and removed at the end.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "launcher/core/launcher.h"
#include "launcher/userdata/backups.h"
#include "launcher/userdata/user_data.h"

// Passed to posix_spawn so each child process inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kBigFiles = 2000;
// 500,000,000 / 2,000 = 250,000 bytes per file, so the folder totals exactly 500 MB in decimal
// megabytes.
constexpr std::size_t kBigFileBytes = 500ull * 1000 * 1000 / kBigFiles;
constexpr int kBackups = 100;
constexpr int kFilesPerBackup = 1000;
constexpr int kRounds = 3;

using Seconds = std::chrono::duration<double>;

double since(std::chrono::steady_clock::time_point start) {
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A user folder like a player's: settings, cards, and the bulk in nested folders.
void make_user_folder(const fs::path& user) {
  // One buffer is filled once and reused for every file; only its first byte changes, set to the
  // file's index truncated to a char, so neighbouring files differ.
  std::string bytes(kBigFileBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 13);
  fs::create_directories(user);
  write_file(user / "settings.toml", "[video]\nfullscreen = false\n");
  for (int i = 0; i < kBigFiles; ++i) {
    // i % 10 and i % 7 spread the files over 10 × 7 = 70 nested folders; for example, i = 23 goes
    // to data3/set2/file23.bin.
    const fs::path folder = user / ("data" + std::to_string(i % 10)) / ("set" + std::to_string(i % 7));
    fs::create_directories(folder);
    bytes[0] = static_cast<char>(i);
    write_file(folder / ("file" + std::to_string(i) + ".bin"), bytes);
  }
}

// argv[0] must be a full path, since posix_spawn does not search PATH. Returns false if the spawn
// fails, and true only when the child exits normally with status 0.
bool run(const char* const* argv) {
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_cp(const fs::path& from, const fs::path& to) {
  const char* argv[] = {"/bin/cp", "-a", from.c_str(), to.c_str(), nullptr};
  return run(argv);
}

// du adds up the same sizes the same way: the reference for a walk of every file.
bool run_du(const fs::path& folder) {
  // The folder goes in as $0 of the script, where it is quoted so spaces survive, and exec makes
  // du's exit status the shell's.
  const char* argv[] = {"/bin/sh", "-c", "exec /usr/bin/du -sb \"$0\" >/dev/null", folder.c_str(), nullptr};
  return run(argv);
}

// Each round times cp -a into cp-copy and deletes the copy, then times back_up and deletes the
// backups, alternating the two so both see similar disk conditions. sync runs before each timing
// so pending writes from earlier steps are flushed first.
void backup_versus_cp(const fs::path& root) {
  const fs::path user = root / "user";
  std::printf("making a user folder of %d files, %zu MB ...\n", kBigFiles,
              kBigFiles * kBigFileBytes / 1000000);
  make_user_folder(user);
  ::sync();
  // Starting at 1e9 s means the first round's time always becomes the best.
  double best_cp = 1e9, best_backup = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    // On failure the user folder is left behind; main's removal of the whole root folder clears
    // it.
    if (!run_cp(user, root / "cp-copy")) {
      std::printf("cp -a failed\n");
      return;
    }
    best_cp = std::min(best_cp, since(start));
    fs::remove_all(root / "cp-copy");
    ::sync();

    std::string error;
    start = std::chrono::steady_clock::now();
    // An empty name from back_up means failure, with the reason written to error.
    const std::string name = launcher::back_up(user, "", &error);
    if (name.empty()) {
      std::printf("backup failed: %s\n", error.c_str());
      return;
    }
    best_backup = std::min(best_backup, since(start));
    // Backups are removed at the end of every round, so the first listed backup is the one just
    // made. at(0) throws if none is listed. Anything under 500 MB is reported.
    const std::uint64_t copied = launcher::list_backups(user).at(0).size;
    if (copied < kBigFiles * kBigFileBytes) std::printf("the backup holds only %llu bytes\n",
                                                        static_cast<unsigned long long>(copied));
    // Removing the backups keeps exactly one backup present at each size check.
    fs::remove_all(user / "backups");
    ::sync();
  }
  const double mb = kBigFiles * kBigFileBytes / 1e6;
  std::printf("%-34s %8.3f s %8.0f MB/s\n", "cp -a (best of 3)", best_cp, mb / best_cp);
  std::printf("%-34s %8.3f s %8.0f MB/s\n", "back_up (best of 3)", best_backup, mb / best_backup);
  // The ratio of speeds is the inverse ratio of times: cp at 2.0 s and back_up at 2.5 s gives 80
  // %.
  std::printf("backup speed / cp -a speed: %.0f %%\n", 100.0 * best_cp / best_backup);
  fs::remove_all(user);
}

// Makes 100 backups of 1,000 small files spread over 20 cards folders each. Backup b is named with
// minute b / 60 and second b % 60, so b = 75 ends in 00-01-15, and every name is distinct.
void listing(const fs::path& root) {
  const fs::path user = root / "many";
  std::printf("making %d backups of %d files ...\n", kBackups, kFilesPerBackup);
  for (int b = 0; b < kBackups; ++b) {
    char name[64];
    std::snprintf(name, sizeof name, "2025-01-01 00-%02d-%02d", b / 60, b % 60);
    const fs::path backup = user / "backups" / name;
    for (int f = 0; f < kFilesPerBackup; ++f) {
      const fs::path folder = backup / ("cards" + std::to_string(f % 20));
      // f = 0 to 19 covers each value of f % 20 once before any folder is reused, so all 20
      // folders exist before later files are written into them.
      if (f < 20) fs::create_directories(folder);
      // File sizes run from 100 to 149 bytes.
      write_file(folder / ("card" + std::to_string(f) + ".bin"), std::string(100 + f % 50, 'c'));
    }
  }
  auto start = std::chrono::steady_clock::now();
  // The plain listing is timed first as the baseline, and du afterwards over the same tree.
  const std::vector<launcher::Backup> walked = launcher::list_backups(user);
  const double walk = since(start);
  start = std::chrono::steady_clock::now();
  const bool du_ok = run_du(user / "backups");
  const double du = since(start);

  launcher::Home home;
  home.user = user;
  home.games.emplace_back();
  home.games.back().info.id = "GZXE01";
  // The controller is built before the clock starts, so its setup is not counted in the first
  // refresh.
  launcher::Launcher controller(home, QString(), QString());
  start = std::chrono::steady_clock::now();
  launcher::UserData data;  // refreshes once
  const double first = since(start);
  std::vector<double> later;
  for (int round = 0; round < 20; ++round) {
    start = std::chrono::steady_clock::now();
    data.refresh();
    later.push_back(since(start));
  }
  // After sorting, index 10 is the upper of the two middle values of 20, and back() is the slowest
  // refresh.
  std::sort(later.begin(), later.end());
  // Compares only the count of backups UserData holds with the count list_backups found.
  const bool same = data.backups().size() == static_cast<qsizetype>(walked.size());
  std::printf("%-34s %8.2f ms\n", "list_backups, walking every file", walk * 1e3);
  if (du_ok) std::printf("%-34s %8.2f ms\n", "du -sb of the same backups", du * 1e3);
  std::printf("%-34s %8.2f ms\n", "UserData, first refresh", first * 1e3);
  std::printf("%-34s %8.2f ms (median of 20, worst %.2f ms)%s\n", "UserData.refresh", later[10] * 1e3,
              later.back() * 1e3, same ? "" : "  (BACKUPS MISSING)");
  fs::remove_all(user);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  char pattern[] = "/tmp/varnok-userdata-bench-XXXXXX";
  // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder; failure
  // exits with status 1.
  if (!::mkdtemp(pattern)) return 1;
  const fs::path root = pattern;
  backup_versus_cp(root);
  listing(root);
  // Removes everything both measurements left under the temporary folder.
  fs::remove_all(root);
  return 0;
}
