/*
 * Parses x.y.z version texts into three ints and builds the update rules on that: ordering,
 * normalising, taking the package version from an asset name, checking a sha256 digest text, and
 * deciding whether a release is offered and needs a rebuild. A text that does not parse counts as
 * no version, so every comparison with it is false.
 */
#include "launcher/update/version.h"

namespace launcher {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at `pos` (there must be one) into `out`.
bool read_number(const std::string& text, size_t* pos, int* out) {
  if (*pos >= text.size() || !is_digit(text[*pos])) return false;
  long long value = 0;
  while (*pos < text.size() && is_digit(text[*pos])) {
    value = value * 10 + (text[*pos] - '0');
    // Before each step the value is at most 2147483647, so value * 10 + 9 cannot overflow long
    // long, and the cap keeps the result within int. For example, "2147483648" fails.
    if (value > 2147483647) return false;
    ++*pos;
  }
  *out = int(value);
  return true;
}

int compare(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  return 0;
}

}  // namespace

bool parse_version(const std::string& text, Version* out) {
  size_t pos = 0;
  // Only one leading lower-case "v" is skipped, so "V1.0.0" and "vv1.0.0" fail.
  if (!text.empty() && text[0] == 'v') pos = 1;
  Version v;
  if (!read_number(text, &pos, &v.major)) return false;
  if (pos >= text.size() || text[pos++] != '.' || !read_number(text, &pos, &v.minor)) return false;
  if (pos >= text.size() || text[pos++] != '.' || !read_number(text, &pos, &v.patch)) return false;
  if (pos != text.size()) return false;
  *out = v;
  return true;
}

std::string normalize_version(const std::string& text) {
  Version v;
  if (!parse_version(text, &v)) return {};
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

bool version_newer(const std::string& a, const std::string& b) {
  Version va, vb;
  return parse_version(a, &va) && parse_version(b, &vb) && compare(va, vb) > 0;
}

std::string asset_suffix() { return "-linux-x64.zip"; }

std::string asset_version(const std::string& name, const std::string& suffix) {
  static const std::string prefix = "Varnok-";
  // Requiring the name to be longer leaves at least one character between prefix and suffix, so
  // middle[0] below exists.
  if (name.size() <= prefix.size() + suffix.size()) return {};
  if (name.compare(0, prefix.size(), prefix) != 0) return {};
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return {};
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // The digit test rejects a version part that starts with "v", which normalize_version alone
  // would accept.
  if (!is_digit(middle[0])) return {};
  return normalize_version(middle);
}

std::string sha256_of_digest(const std::string& digest) {
  static const std::string prefix = "sha256:";
  if (digest.size() != prefix.size() + 64 || digest.compare(0, prefix.size(), prefix) != 0) return {};
  std::string hex = digest.substr(prefix.size());
  for (char& c : hex) {
    if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    // Upper-case hex letters have already been folded to lower case, so only lower-case digits
    // reach this test and the result is always lower case.
    if (!is_digit(c) && !(c >= 'a' && c <= 'f')) return {};
  }
  return hex;
}

bool is_update_offered(const std::string& release, const std::string& package, const std::string& launcher,
                       const std::string& installed) {
  if (normalize_version(release).empty() || normalize_version(launcher).empty() ||
      normalize_version(installed).empty())
    return false;
  const bool has_package = !package.empty();
  // For example, release 1.2.0 over launcher 1.1.0 with no package is newer and nothing goes back,
  // so it is offered. Adding package 0.9.0 against installed 1.0.0 goes back, and then it is not
  // offered.
  const bool newer = version_newer(release, launcher) || (has_package && version_newer(package, installed));
  const bool goes_back = version_newer(launcher, release) || (has_package && version_newer(installed, package));
  return newer && !goes_back;
}

bool update_rebuilds(const std::string& package, const std::string& installed) {
  return !package.empty() && version_newer(package, installed);
}

}  // namespace launcher
