// The builder's work folders in the package folder, build/ and toolchain/: it empties,
// deletes and writes files there, so each must be a folder of the package itself.
#pragma once

#include <filesystem>
#include <string>

namespace installer {

// True when <root>/<name> is missing or a real folder inside the package. False, with
// a sentence in `error`, when it is a link (to a folder elsewhere, or to anything) or
// resolves to a place outside the package folder.
bool check_work_folder(const std::filesystem::path& root, const std::string& name, std::string* error);

}  // namespace installer
