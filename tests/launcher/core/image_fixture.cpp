/*
 * Builds the shared fixtures for the launcher tests. Package writes a two-game package under a
 * root, with each game.toml carrying the SHA-1 of that game's main.dol. From those same dol bytes
 * it can make disc images, put the fake game in place of a built program, and load the home as the
 * launcher does. dump_of turns image bytes into a known-dump record, and settled polls a Launcher
 * until it has no work left. LockHolder runs the helper program that takes a game's user-folder
 * lock, and it keeps that lock until release closes the helper's input.
 */
#include "image_fixture.h"

#include <QTest>

#include <stdexcept>

#include "disc/sha1.h"
#include "support/disc_writer.h"
#include "support/temp_dir.h"
#include "texture_writer.h"

namespace image_fixture {
namespace fs = std::filesystem;

namespace {

// A course picture of two small tiles (hero pictures are joined from tiles 640 pixels
// wide in all), so that every fixture image has a picture to take.
testing_support::DiscFile hero_texture() {
  // Two 320-pixel tiles side by side make up the 640 pixels of width that a hero picture is joined
  // from.
  const art_testing::TplImage half = art_testing::rgba8_image(art_testing::solid(320, 4, 0x3366CCFF));
  return {"course_1a.tpl", art_testing::make_tpl({half, half}).bytes};
}

}  // namespace

// Hex text of the SHA-1 over `size` bytes at `data`, which is the form game.toml's dol_sha1 holds.
std::string sha1_hex(const std::uint8_t* data, std::size_t size) { return disc::to_hex(disc::sha1(data, size)); }

Package::Package(fs::path root) : root_(std::move(root)) {
  // Each game keeps its main.dol bytes so that image_bytes can later make discs matching the
  // dol_sha1 written below.
  games_ = {{"GZXE01", "Tarnello", "varnok-tl1", testing_support::make_dol({testing_support::pattern(300, 1)})},
            {"GZXE02", "Tarnello 2", "varnok-tl2", testing_support::make_dol({testing_support::pattern(300, 2)})}};
  testing_support::write_text(root_ / "sdk" / "package.toml",
                              std::string("version = '") + kVersion + "'\ngames = ['tl1', 'tl2']\n");
  // Game i goes in folder "tl" + (i + 1), so indexes 0 and 1 give tl1 and tl2, the names
  // package.toml lists.
  for (std::size_t i = 0; i < games_.size(); ++i) {
    const FixtureGame& g = games_[i];
    testing_support::write_text(root_ / "sdk" / "games" / ("tl" + std::to_string(i + 1)) / "game.toml",
                                "id = '" + g.id + "'\ntitle = '" + g.title + "'\nexecutable = '" + g.executable +
                                    "'\ndol_sha1 = '" + sha1_hex(g.dol.data(), g.dol.size()) + "'\n");
  }
}

std::vector<std::uint8_t> Package::image_bytes(const std::string& id, const std::vector<std::uint8_t>& dol,
                                               std::uint64_t size) const {
  std::vector<std::uint8_t> bytes = testing_support::make_disc(id, dol, {hero_texture()}).bytes;
  // Filler is only added: a `size` of 0, or one below the disc's own length, leaves the image as
  // made and never cuts it.
  if (size > bytes.size()) {
    const std::vector<std::uint8_t> filler = testing_support::pattern(size - bytes.size(), 77);
    bytes.insert(bytes.end(), filler.begin(), filler.end());
  }
  return bytes;
}

std::vector<std::uint8_t> Package::image_bytes(int index, std::uint64_t size) const {
  // `index` must be 0 or 1, since games_ is indexed directly.
  return image_bytes(games_[index].id, games_[index].dol, size);
}

void Package::write_image(const fs::path& path, int index, std::uint64_t size) const {
  testing_support::write_bytes(path, image_bytes(index, size));
}

void Package::install(int index, const std::string& version) const {
  // The program goes at the package root under the game's executable name with no suffix, and the
  // version text goes in a file beside it named <program>.version.
  const fs::path program = root_ / games_[index].executable;
  fs::copy_file(FAKE_GAME, program, fs::copy_options::overwrite_existing);
  testing_support::write_text(fs::path(program.string() + ".version"), version + "\n");
}

launcher::Home Package::load(const fs::path& user) const {
  launcher::Home home;
  std::string error;
  // load_home's message is thrown, so a broken fixture fails the test with its reason rather than
  // handing back an empty home.
  if (!launcher::load_home(root_, user, &home, &error)) throw std::runtime_error(error);
  return home;
}

launcher::KnownDump dump_of(const std::string& id, const std::vector<std::uint8_t>& bytes) {
  launcher::KnownDump dump;
  dump.id = id;
  dump.title = id + " test dump";
  dump.size = bytes.size();
  // The digest skips the first 64 bytes, so `bytes` must hold at least 64 of them.
  dump.sha1 = sha1_hex(bytes.data() + 64, bytes.size() - 64);
  return dump;
}

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

bool settled(launcher::Launcher& controller, int timeout_ms) {
  return QTest::qWaitFor(
      [&] {
        // The controller is busy while a check runs or while an id is being verified.
        if (controller.checking() || !controller.verifyingId().isEmpty()) return false;
        for (const launcher::GameRow& row : controller.games()->rows())
          if (!row.image.isEmpty() && row.heroes.isEmpty()) return false;
        return true;
      },
      timeout_ms);
}

LockHolder::LockHolder(const fs::path& user, const QString& id) {
  // The helper gets the user folder and the id, and it prints "locked" once it holds the lock. The
  // wait of up to 10 seconds for that line aborts the test otherwise, because later steps rely on
  // the lock.
  process_.start(LOCK_HOLDER, {text(user), id});
  if (!process_.waitForReadyRead(10000) || !process_.readLine().startsWith("locked")) qFatal("no lock taken");
}

void LockHolder::release() {
  // A helper that has already ended is left alone, so release after an earlier release, as the
  // destructor may do, does nothing.
  if (process_.state() == QProcess::NotRunning) return;
  // Closing the helper's input ends its read loop, so it exits and lets the lock go.
  process_.closeWriteChannel();
  process_.waitForFinished(10000);
}

}  // namespace image_fixture
