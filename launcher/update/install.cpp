#include "launcher/update/install.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "os/atomic_write.h"
#include "os/utf8.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The user's own disc images live here: the package may bring files into these
// folders, but nothing already in them is ever swept out.
constexpr const char* kNeverSwept[] = {"ISO", "private"};

bool is_never_swept(const fs::path& name) {
  return std::any_of(std::begin(kNeverSwept), std::end(kNeverSwept), [&](const char* n) { return name == n; });
}

bool exists_here(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool is_plain_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// The files the installed package brought, from its record; empty when it has none,
// in which case nothing is swept at all.
std::set<fs::path> read_package_files(const fs::path& root) {
  std::set<fs::path> files;
  std::ifstream in(package_files_path(root), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) files.insert(os::utf8_path(line).lexically_normal());
  }
  return files;
}

std::string package_files_text(const std::vector<fs::path>& paths) {
  std::vector<std::string> lines;
  for (const fs::path& p : paths) lines.push_back(os::utf8(p.generic_string()));
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One exchange: every change it makes to the file system is journalled so that a
// failure can undo all of them, last first.
class Exchange {
 public:
  Exchange(const fs::path& home, const fs::path& new_root, const fs::path& old_dir, const RenameStep& rename)
      : home_(home), new_(new_root), old_(old_dir), rename_(rename) {}

  bool run();
  // Undoes the journal and returns the full error text.
  std::string roll_back();

 private:
  struct Step {
    bool made_folder;  // `from` is a folder this exchange created
    fs::path from;
    fs::path to;
  };

  bool move(const fs::path& from, const fs::path& to);
  void make_folders(const fs::path& dir, std::error_code& ec);
  void do_rename(const fs::path& from, const fs::path& to, std::error_code& ec) const {
    if (rename_) {
      rename_(from, to, ec);
    } else {
      fs::rename(from, to, ec);
    }
  }
  bool fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  fs::path home_, new_, old_;
  const RenameStep& rename_;
  std::vector<Step> journal_;
  std::string reason_;
};

void Exchange::make_folders(const fs::path& dir, std::error_code& ec) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && !exists_here(p); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (is_plain_folder(*it)) journal_.push_back({true, *it, {}});
  }
}

bool Exchange::move(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  make_folders(to.parent_path(), ec);
  if (!ec) do_rename(from, to, ec);
  if (ec) return fail("could not move " + os::utf8(from) + " to " + os::utf8(to) + ": " + ec.message());
  journal_.push_back({false, from, to});
  return true;
}

bool Exchange::run() {
  std::vector<fs::path> paths;
  std::error_code ec;
  if (!collect_files(new_, &paths, ec)) return fail("could not read " + os::utf8(new_) + ": " + ec.message());
  std::erase_if(paths, [](const fs::path& p) { return is_kept_entry(p); });
  if (paths.empty()) return fail(os::utf8(new_) + " is empty");
  // An archive can hold links, and a link moved into the home would point files the
  // launcher and the builder write at anywhere on the computer.
  if (std::string links; !check_no_links(new_, &links)) return fail(links);

  // The record of what this package brings goes in last, so that it only claims files
  // that are already in place.
  const fs::path record = package_files_path(fs::path()).relative_path();
  std::erase(paths, record);
  paths.push_back(record);
  const std::string text = package_files_text(paths);
  std::string write_error;
  if (!os::write_file_atomically(os::utf8(new_ / record), text.data(), text.size(), &write_error)) {
    return fail(write_error);
  }
  const std::set<fs::path> incoming(paths.begin(), paths.end());
  const std::set<fs::path> shipped = read_package_files(home_);

  // Top folders of the new package: files in them that the installed package brought
  // and the new one no longer has are stale and move out of the way.
  std::vector<fs::path> top_folders;
  for (fs::directory_iterator it(new_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const fs::path name = it->path().filename();
    if (it->is_symlink(sec) || !it->is_directory(sec) || is_kept_entry(name) || is_never_swept(name)) continue;
    top_folders.push_back(name);
  }
  for (const fs::path& folder : top_folders) {
    const fs::path here = home_ / folder;
    if (!is_plain_folder(here)) continue;
    std::vector<fs::path> files;
    if (!collect_files(here, &files, ec)) return fail("could not read " + os::utf8(here) + ": " + ec.message());
    for (const fs::path& file : files) {
      const fs::path relative = folder / file;
      if (incoming.count(relative) || !shipped.count(relative)) continue;
      if (!move(here / file, old_ / relative)) return false;
    }
  }

  for (const fs::path& path : paths) {
    // Whatever stands where a folder of the new path must be goes aside first.
    fs::path ancestor;
    for (auto part = path.begin(); std::next(part) != path.end(); ++part) {
      ancestor /= *part;
      if (exists_here(home_ / ancestor) && !is_plain_folder(home_ / ancestor)) {
        if (!move(home_ / ancestor, old_ / ancestor)) return false;
      }
    }
    if (exists_here(home_ / path) && !move(home_ / path, old_ / path)) return false;
    if (!move(new_ / path, home_ / path)) return false;
  }
  return true;
}

std::string Exchange::roll_back() {
  std::string failed_path, failed_message;
  for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
    std::error_code ec;
    if (it->made_folder) {
      fs::remove(it->from, ec);  // only when empty: a put-back that failed may leave files in it
      continue;
    }
    fs::create_directories(it->from.parent_path(), ec);
    ec.clear();
    do_rename(it->to, it->from, ec);
    if (ec && failed_path.empty()) {
      failed_path = os::utf8(it->from);
      failed_message = ec.message();
    }
  }
  journal_.clear();
  if (failed_path.empty()) return reason_;
  return reason_ + "; and could not put back " + failed_path + " (" + failed_message +
         "): the old files are in " + os::utf8(old_);
}

}  // namespace

fs::path update_dir(const fs::path& home) { return home / "update"; }
fs::path updated_from_path(const fs::path& home) { return update_dir(home) / "updated-from.txt"; }
fs::path launcher_exe(const fs::path& root) { return root / "Varnok"; }
fs::path package_files_path(const fs::path& root) { return root / "sdk" / "package-files.txt"; }

bool collect_files(const fs::path& root, std::vector<fs::path>* out, std::error_code& ec) {
  ec.clear();
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code sec;
    const fs::file_status status = it->symlink_status(sec);
    if (sec) continue;
    if (!fs::is_directory(status)) out->push_back(it->path().lexically_relative(root));
  }
  return !ec;
}

bool check_no_links(const fs::path& root, std::string* error) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code sec;
    if (it->is_symlink(sec) || sec) {
      if (error) *error = "the package holds a symbolic link, " + os::utf8(it->path());
      return false;
    }
  }
  if (ec && error) *error = "could not read " + os::utf8(root) + ": " + ec.message();
  return !ec;
}

fs::path find_package_root(const fs::path& dir) {
  auto holds_manifest = [](const fs::path& root) {
    std::error_code ec;
    const fs::file_status status = fs::status(root / "sdk" / "package.toml", ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
  };
  if (holds_manifest(dir)) return dir;
  fs::path found;
  int candidates = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (!it->is_directory(sec) || !holds_manifest(it->path())) continue;
    if (++candidates > 1) return {};
    found = it->path();
  }
  return candidates == 1 ? found : fs::path();
}

void clean_up_update(const fs::path& home) {
  const fs::path dir = update_dir(home);
  std::error_code ec;
  if (!exists_here(updated_from_path(home)) && exists_here(dir / "old")) {
    std::vector<fs::path> left;
    if (!collect_files(dir / "old", &left, ec) || !left.empty()) {
      // An update that did not finish: its old files may be all the user has left.
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (it->path().filename() != "old") fs::remove_all(it->path(), sec);
      }
      return;
    }
  }
  fs::remove_all(dir, ec);
}

bool is_kept_entry(const fs::path& relative) {
  if (relative.empty()) return false;
  const fs::path first = *relative.begin();
  return first == "user" || first == "toolchain" || first == "build" || first == "update";
}

bool install_update(const fs::path& home, const fs::path& new_root, const fs::path& old_dir, std::string* error,
                    const RenameStep& rename) {
  Exchange exchange(home, new_root, old_dir, rename);
  if (exchange.run()) return true;
  const std::string text = exchange.roll_back();
  if (error) *error = text;
  return false;
}

}  // namespace launcher
