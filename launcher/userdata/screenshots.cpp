/*
 * Collects the .png files in the user folder's screenshots subfolder with their last write times,
 * then sorts them newest first.
 */
#include "launcher/userdata/screenshots.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace launcher {

std::vector<fs::path> list_screenshots(const fs::path& user) {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code ec;
  // A missing or unreadable folder sets ec, so the loop never runs and the result is empty.
  fs::directory_iterator it(user / "screenshots", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".png") continue;
    std::error_code time_ec;
    fs::file_time_type time = it->last_write_time(time_ec);
    if (time_ec) time = fs::file_time_type::min();
    found.emplace_back(time, it->path());
  }
  // std::sort is not stable: files with equal times come out in no set order.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> paths;
  for (auto& [time, path] : found) paths.push_back(std::move(path));
  return paths;
}

}  // namespace launcher
