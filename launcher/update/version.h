// Version texts ("1.0.2", "v1.0.2"), their order, and the rule that decides whether a
// release is offered and whether the games must be rebuilt for it.
#pragma once

#include <string>

namespace launcher {

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

// True, with the three numbers in `out`, for three decimal numbers joined by "."
// (each at most 2147483647), optionally after one lower-case "v", and nothing else.
bool parse_version(const std::string& text, Version* out);

// The numbers without leading zeros ("v01.2.003" -> "1.2.3"), or "" for no version.
std::string normalize_version(const std::string& text);

// True when both parse and `a` is strictly later than `b`.
bool version_newer(const std::string& a, const std::string& b);

// The end of the name of the release asset that holds this platform's package.
std::string asset_suffix();

// The normalised package version in an asset name "Varnok-<version><suffix>", or "".
std::string asset_version(const std::string& name, const std::string& suffix);

// The 64 lower-case hex digits of a digest "sha256:<64 hex digits>", or "".
std::string sha256_of_digest(const std::string& digest);

// Whether a release is offered: something gets newer (the launcher or the package)
// and nothing goes back. `package` is "" when the release has no matching asset.
bool is_update_offered(const std::string& release, const std::string& package, const std::string& launcher,
                       const std::string& installed);

// Whether installing the release means rebuilding the games: its package is newer.
bool update_rebuilds(const std::string& package, const std::string& installed);

}  // namespace launcher
