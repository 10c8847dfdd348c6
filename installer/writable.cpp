/*
 * Tests that the package folder can be written. It checks build/ first, then writes a two-byte
 * file there and removes it. On failure the write's reason is cut down to the system's part and
 * made into the user's message.
 */
#include "installer/writable.h"

#include <cctype>
#include <system_error>

#include "os/atomic_write.h"
#include "installer/work_folder.h"
#include "os/utf8.h"

namespace installer {

bool check_writable(const std::filesystem::path& root, std::string* error) {
  // The test writes into build/, which must not lead out of the folder.
  if (!check_work_folder(root, "build", error)) return false;
  const std::filesystem::path test = root / "build" / "write-test";
  std::string reason;
  if (os::write_file_atomically(os::utf8(test), "ok", 2, &reason)) {
    std::error_code ignored;
    std::filesystem::remove(test, ignored);
    return true;
  }
  if (!error) return false;

  // Only the system's reason goes between the parentheses.
  const std::string prefix = "cannot write ";
  // A reason such as "cannot write build/write-test: permission denied" keeps only "permission
  // denied". A reason of any other form is kept whole.
  auto colon = reason.rfind(": ");
  if (reason.compare(0, prefix.size(), prefix) == 0 && colon != std::string::npos)
    reason = reason.substr(colon + 2);
  *error = cannot_write_folder_message(root, reason);
  return false;
}

std::string cannot_write_folder_message(const std::filesystem::path& root, std::string reason) {
  // Trailing periods and blanks go, so the reason fits before the closing parenthesis: "denied. "
  // becomes "denied".
  while (!reason.empty() && (reason.back() == '.' || std::isspace(static_cast<unsigned char>(reason.back()))))
    reason.pop_back();
  std::filesystem::path folder = root.lexically_normal();
  folder.make_preferred();
  return "Varnok cannot write to its folder, " + os::utf8(folder) + " (" + reason +
         "). Move the Varnok folder somewhere you can write to, such as your Documents folder "
         "(not Program Files), and open it again.";
}

}  // namespace installer
