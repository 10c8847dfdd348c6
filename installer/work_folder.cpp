/*
 * Checks whether root/name may be used as a work folder by looking at the entry itself, without
 * following links. A missing entry passes and a link is refused. Any other entry is resolved and
 * must land under the resolved root. Every refusal writes one sentence into error when it is
 * given.
 */
#include "installer/work_folder.h"

#include <system_error>

#include "os/utf8.h"

namespace installer {

bool check_work_folder(const std::filesystem::path& root, const std::string& name, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path folder = root / name;
  auto refuse = [&](const std::string& what) {
    if (error)
      *error = os::utf8(folder) + " " + what + ": Varnok empties and writes its work folders, so " + name +
               " must be a folder inside " + os::utf8(root) + "; remove it (or move it away) and run again";
    return false;
  };
  std::error_code ec;
  // A missing path also sets ec, so not_found has to be tested before ec.
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (ec) return refuse("cannot be looked at (" + ec.message() + ")");
  if (fs::is_symlink(status)) {
    const fs::path target = fs::read_symlink(folder, ec);
    return refuse("is a link to " + (ec ? std::string("somewhere else") : os::utf8(target)));
  }
  // A folder can lead elsewhere without being a link (a Windows junction).
  const fs::path real_root = fs::canonical(root, ec);
  const fs::path real_folder = ec ? fs::path() : fs::canonical(folder, ec);
  if (ec) return refuse("cannot be looked at (" + ec.message() + ")");
  const fs::path inside = real_folder.lexically_relative(real_root);
  // An empty result means the two paths have no relative path between them. A leading ".." means
  // the folder leads out of root: root /pkg and folder /other/build give ../other/build.
  if (inside.empty() || *inside.begin() == "..") return refuse("leads to " + os::utf8(real_folder));
  return true;
}

}  // namespace installer
