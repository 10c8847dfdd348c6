#include "installer/remove_inside.h"

#include <system_error>

namespace installer {
namespace {

namespace fs = std::filesystem;

fs::path normal(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal();
}

}  // namespace

bool remove_inside(const fs::path& folder, const fs::path& target) {
  // Checked right before every recursive removal: the names come from the package
  // manifest, and a mistake there must never empty a folder of the user's.
  const fs::path outer = normal(folder);
  const fs::path inner = normal(target);
  const fs::path relative = inner.lexically_relative(outer);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return false;
  // The folder itself must be what it says, not a link to somewhere else.
  std::error_code ec;
  const fs::path real_outer = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  const fs::path real_parent = fs::weakly_canonical(inner.parent_path(), ec);
  if (ec) return false;
  const fs::path real_relative = real_parent.lexically_relative(real_outer);
  if (real_relative.empty() || *real_relative.begin() == "..") return false;
  fs::remove_all(inner, ec);
  return !ec;
}

}  // namespace installer
