#include <gtest/gtest.h>
#include <sys/stat.h>

#include "installer/build.h"
#include "support/temp_dir.h"

using namespace testing_support;

namespace {

// A stand-in for a built game: a script that answers --version.
void stand_in(const std::filesystem::path& path, const std::string& body) {
  write_text(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(IsInstalled, TheAnswerMustBeginWithTheProductAndThisVersion) {
  const std::pair<std::string, bool> cases[] = {
      {"echo 'Varnok 1.0.4: TL 1'", true},
      {"printf 'Varnok 1.0.4:'", true},
      {"echo 'Varnok 1.0.4 TL 1'", false},         // no colon
      {"echo 'Varnok 1.0.3: TL 1'", false},        // another version
      {"echo ' Varnok 1.0.4: TL 1'", false},       // not at the very start
      {"echo 'Varnok 1.0.4: TL 1'; exit 1", false},  // right text, failing code
  };
  for (const auto& [body, expected] : cases) {
    TempDir dir;
    installer::Package package;
    package.root = dir.path();
    package.version = "1.0.4";
    installer::GameInfo game;
    game.executable = "varnok-tl1";
    EXPECT_FALSE(installer::is_installed(package, game));  // nothing there yet
    stand_in(dir / "varnok-tl1", body);
    EXPECT_EQ(installer::is_installed(package, game), expected) << body;
  }
}
