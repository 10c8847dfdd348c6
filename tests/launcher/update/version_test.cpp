/*
 * Checks the launcher's version helpers against tables of inputs and expected results: normalising
 * version text, ordering two versions, deciding whether an update is offered and whether it
 * rebuilds, and reading asset names and sha256 digests. Each expectation streams its inputs, so a
 * failing row names itself. An empty expected string marks input that the helper rejects.
 */
#include <gtest/gtest.h>

#include "launcher/core/versions.h"
#include "launcher/update/version.h"

TEST(Version, Normalises) {
  // Accepted text is exactly three dot-separated decimal parts with at most one lowercase v in
  // front, and leading zeros are dropped. 2147483647 is accepted as a part and 2147483648 is
  // rejected.
  const std::pair<const char*, const char*> cases[] = {
      {"1.0.1", "1.0.1"}, {"v1.0.1", "1.0.1"}, {"v001.0.01", "1.0.1"}, {"v01.2.003", "1.2.3"},
      {"0.0.0", "0.0.0"}, {"2147483647.0.1", "2147483647.0.1"},
      {"V1.0.1", ""},     {"1.0", ""},         {"1.0.1.2", ""},        {"1.0.1-rc1", ""},
      {" 1.0.1", ""},     {"1.0.1 ", ""},      {"v", ""},              {"", ""},
      {"1.0.2147483648", ""}, {"vv1.0.1", ""}, {"1..1", ""},          {"1.0.", ""},
      {"+1.0.1", ""},     {"1.-1.0", ""},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(launcher::normalize_version(text), expected) << text;
}

TEST(Version, Orders) {
  struct Case {
    const char *a, *b;
    bool newer;
  };
  // 1.10.0 beats 1.9.9, so parts compare as numbers rather than as text. A pair where either side
  // fails to normalise, such as 1.0 or the empty string, is never newer.
  const Case cases[] = {
      {"1.10.0", "1.9.9", true}, {"1.9.9", "1.10.0", false}, {"1.0.1", "1.0.1", false}, {"v1.0.2", "1.0.1", true},
      {"2.0.0", "1.99.99", true}, {"1.0.2", "1.0", false},  {"1.0", "1.0.2", false},  {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(launcher::version_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(Version, OffersAndRebuilds) {
  struct Case {
    const char *release, *package, *installed;
    bool offered, rebuilds;
  };
  // These rows hold only when kLauncherVersion normalises to 1.0.1. An offer needs at least one
  // side to be newer and neither side to go back. A rebuild depends only on package against
  // installed, even when nothing is offered.
  const Case cases[] = {
      {"1.0.2", "1.0.4", "1.0.4", true, false},  // newer launcher, same package
      {"1.0.2", "1.0.5", "1.0.4", true, true},   // both newer
      {"1.0.1", "1.0.5", "1.0.4", true, true},   // newer package only
      {"1.0.2", "1.0.3", "1.0.4", false, false}, // the package would go back
      {"1.0.0", "1.0.9", "1.0.4", false, true},  // the launcher would go back
      {"1.0.1", "", "1.0.4", false, false},      // nothing newer and no asset
      {"1.0.2", "", "1.0.4", true, false},       // a page, nothing to download
      {"1.0.1", "1.0.4", "1.0.4", false, false}, // the same release
      {"1.0.2", "1.0.5", "", false, false},      // an unknown installed version is never updated
      {"1.0.2", "1.0.5", "1.0", false, false},
      {"1.0.2", "x", "1.0.4", true, false},      // an unparsable package never compares
      {"", "1.0.5", "1.0.4", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher::is_update_offered(c.release, c.package, launcher::kLauncherVersion, c.installed), c.offered)
        << c.release << " " << c.package << " " << c.installed;
    EXPECT_EQ(launcher::update_rebuilds(c.package, c.installed), c.rebuilds) << c.package << " " << c.installed;
  }
}

TEST(Version, ReadsAssetNamesAndDigests) {
  // Suffix and names here are the Linux x64 ones.
  const std::string suffix = launcher::asset_suffix();
  EXPECT_EQ(suffix, "-linux-x64.zip");
  // A name must start with Varnok- exactly, end with the suffix in the same case, and hold a bare
  // three-part version in between, with no v, label or path.
  const std::pair<const char*, const char*> names[] = {
      {"Varnok-1.0.5-linux-x64.zip", "1.0.5"},  {"Varnok-01.0.5-linux-x64.zip", "1.0.5"},
      {"varnok-1.0.5-linux-x64.zip", ""},       {"Varnok--linux-x64.zip", ""},
      {"Varnok-1.0.5-linux-x64.ZIP", ""},       {"Varnok-1.0-linux-x64.zip", ""},
      {"Varnok-1.0.5-windows-x64.zip", ""},     {"Varnok-v1.0.5-linux-x64.zip", ""},
      {"Varnok-1.0.5-beta-linux-x64.zip", ""},  {"Varnok-/../1.0.5-linux-x64.zip", ""},
  };
  for (auto [name, expected] : names) EXPECT_EQ(launcher::asset_version(name, suffix), expected) << name;

  // mixed has 22 + 42 = 64 characters. The result folds hex letters to lowercase, the prefix must
  // be lowercase sha256:, and exactly 64 hex digits are required.
  const std::string hex(64, 'a');
  const std::string mixed = "0123456789ABCDEFabcdef" + std::string(42, 'F');
  EXPECT_EQ(launcher::sha256_of_digest("sha256:" + hex), hex);
  EXPECT_EQ(launcher::sha256_of_digest("sha256:" + mixed), "0123456789abcdefabcdef" + std::string(42, 'f'));
  for (const std::string& bad : {"SHA256:" + hex, "sha256:" + hex.substr(1), "sha256:" + hex + "a",
                                 "sha256:g" + hex.substr(1), "sha1:" + hex, std::string()}) {
    EXPECT_EQ(launcher::sha256_of_digest(bad), "") << bad;
  }
}
