// The versions the launcher shows: its own, and the builder's for homes that do not
// name one.
#pragma once

namespace launcher {

inline constexpr const char* kLauncherVersion = "1.0.1";
inline constexpr const char* kBuilderVersion = "1.0.4";

}  // namespace launcher
