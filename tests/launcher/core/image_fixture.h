// A package of two games for the launcher's tests, whose game.toml digests come from
// the disc images it makes, and a fake built game that answers --version.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QProcess>
#include <QString>

#include "launcher/core/dump_check.h"
#include "launcher/core/home.h"
#include "launcher/core/launcher.h"

namespace image_fixture {

// The package version the fixture's package.toml names.
inline constexpr const char* kVersion = "1.0.4";

struct FixtureGame {
  std::string id;
  std::string title;
  std::string executable;
  std::vector<std::uint8_t> dol;
};

class Package {
 public:
  // Writes <root>/sdk/package.toml and the two games' game.toml files.
  explicit Package(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  const FixtureGame& game(int index) const { return games_[index]; }

  // The bytes of a disc image of game `index` (its id and main.dol, one hero picture),
  // followed by repeatable filler up to `size` when that is larger.
  std::vector<std::uint8_t> image_bytes(int index, std::uint64_t size = 0) const;
  // The same image with another header id or another main.dol.
  std::vector<std::uint8_t> image_bytes(const std::string& id, const std::vector<std::uint8_t>& dol,
                                        std::uint64_t size = 0) const;
  void write_image(const std::filesystem::path& path, int index, std::uint64_t size = 0) const;

  // Puts the fake built game in the package as game `index`'s program, answering
  // --version with `version`.
  void install(int index, const std::string& version) const;

  // The home as the launcher loads it; `user` empty means <root>/user.
  launcher::Home load(const std::filesystem::path& user = {}) const;

 private:
  std::filesystem::path root_;
  std::vector<FixtureGame> games_;
};

// A table row for an image's bytes as they are: the digest of bytes 64 to the end.
launcher::KnownDump dump_of(const std::string& id, const std::vector<std::uint8_t>& bytes);

std::string sha1_hex(const std::uint8_t* data, std::size_t size);

QString text(const std::filesystem::path& path);

// Waits until the controller has nothing left to do: no scan, no check, and the pictures
// of every row with an image in that row. False when that did not come in time.
bool settled(launcher::Launcher& controller, int timeout_ms = 60000);

// A process of the test's own that holds a game's lock the way a running game does,
// until it is released.
class LockHolder {
 public:
  LockHolder(const std::filesystem::path& user, const QString& id);
  ~LockHolder() { release(); }
  void release();

 private:
  QProcess process_;
};

}  // namespace image_fixture
