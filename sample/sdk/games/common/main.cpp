// The built game's program: finds the user's disc image, checks that it holds the
// supported release, loads its executable into guest memory and runs the recompiled
// code, holding the user folder's lock for the game the whole time.
//
//   <game> --version
//   <game> [--user-dir DIR] [--status N] [--test-menu] [--game-log] [IMAGE]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "crash.h"
#include "disc_dol.h"
#include "game.h"
#include "guest_memory.h"
#include "guest_runtime.h"
#include "images_file.h"
#include "ppc/module.h"
#include "sha1.h"
#include "user_lock.h"

#if !defined(VARNOK_PACKAGE_VERSION) || !defined(VARNOK_GAME_ID) || !defined(VARNOK_GAME_TITLE) || \
    !defined(VARNOK_DOL_SHA1)
#error "The game build defines VARNOK_PACKAGE_VERSION, VARNOK_GAME_ID, VARNOK_GAME_TITLE and VARNOK_DOL_SHA1."
#endif

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kFailureExitCode = 1;

// The folder of the running program file; the working folder when the system cannot tell.
std::filesystem::path program_dir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return self.parent_path();
}

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [--user-dir DIR] [--status N] [--test-menu] [--game-log] [IMAGE]\n"
               "       %s --version\n",
               VARNOK_GAME_TITLE, VARNOK_GAME_TITLE);
}

// A message for the user: the launcher shows the text after "[unseen] ".
int fail(const std::string& text) {
  std::fprintf(stderr, "[unseen] %s\n", text.c_str());
  return kFailureExitCode;
}

bool all_digits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Varnok %s: %s (%s)\n", VARNOK_PACKAGE_VERSION, VARNOK_GAME_TITLE, VARNOK_GAME_ID);
    return 0;
  }
  std::string user_dir, image;
  ppc::GameOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--user-dir" && i + 1 < argc) {
      user_dir = argv[++i];
    } else if (arg == "--status" && i + 1 < argc && all_digits(argv[i + 1])) {
      ++i;  // the launcher's status channel: this runtime writes its status lines to the log
    } else if (arg == "--test-menu") {
      options.test_menu = true;
    } else if (arg == "--game-log") {
      options.game_log = true;
    } else if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return 0;
    } else if (!arg.empty() && arg[0] != '-' && image.empty()) {
      image = arg;
    } else {
      usage(stderr);
      return kUsageExitCode;
    }
  }
  const std::filesystem::path home = program_dir();
  if (user_dir.empty()) user_dir = (home / "user").string();
  std::error_code ec;
  std::filesystem::create_directories(user_dir, ec);
  if (!ppc::lock_user_folder(user_dir, VARNOK_GAME_ID))
    return fail(std::string(VARNOK_GAME_TITLE) + " is already running with the user folder " + user_dir + ".");

  // The image the last build was made from, unless the command line names one.
  std::string error;
  if (image.empty() && !ppc::remembered_image((home / "user" / "images.toml").string(), VARNOK_GAME_ID, &image, &error))
    return fail(error);
  if (image.empty())
    return fail(std::string("No disc image is known for ") + VARNOK_GAME_TITLE +
                ": build the game again from your disc image.");
  std::vector<ppc::u8> dol;
  if (!ppc::read_disc_dol(image, &dol, &error)) return fail(error);
  const std::string digest = ppc::sha1_hex(dol.data(), dol.size());
  if (digest != VARNOK_DOL_SHA1)
    return fail(image + " does not hold the release of " + VARNOK_GAME_TITLE + " this program was built for.");

  ppc::GuestMemory memory;
  if (!ppc::map_guest_memory(memory, &error)) return fail(error);
  ppc::u32 entry = 0;
  if (!ppc::load_dol(memory.base, dol.data(), dol.size(), &entry, &error)) return fail(error);
  if (entry != guest::g_module.entry)
    return fail(image + " starts its executable elsewhere than the recompiled program does.");

  static ppc::Context ctx;  // large: kept off the stack
  ppc::reset_context(ctx, memory.base, guest::g_module);
  ppc::install_crash_handlers(user_dir, VARNOK_GAME_TITLE, &ctx, memory.base);
  std::fprintf(stderr, "[varnok] status starting %s (%s) from %s\n", VARNOK_GAME_TITLE, VARNOK_GAME_ID, image.c_str());
  if (options.game_log)
    std::fprintf(stderr, "[varnok] status executable: %zu bytes, SHA-1 %s, entry point 0x%08X\n", dol.size(), digest.c_str(),
                entry);
  std::fflush(stderr);
  ppc::game_start(ctx, memory.base, options);
  const int code = ppc::run_module(ctx, memory.base, guest::g_module);
  std::fprintf(stderr, "[varnok] status %s ended with exit code %d\n", VARNOK_GAME_TITLE, code);
  std::fflush(stderr);
  return code;
}
