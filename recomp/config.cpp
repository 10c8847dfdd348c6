/*
 * Loads a game's recompiler settings from a TOML file into a Config. Config::load first makes sure
 * the path is not a folder or other non-regular file, then parses it with toml++. It passes the
 * root table to apply, which reads [input], [output], [analysis] and the [[function]],
 * [[jump_table]], [[patch]] and [[hook]] arrays in that order. apply stops at the first bad value
 * and leaves a message, which load prefixes with the path. Values already read by then stay in the
 * Config.
 */
#include "recomp/config.h"

#include <toml++/toml.h>

#include <filesystem>

#include "os/toml_read.h"
#include "os/utf8.h"
#include "recomp/emit_text.h"
#include "recomp/program.h"

namespace recomp {
namespace {

// A file count above this asks for more source files than any game needs (and a
// slip such as 4294967295 would ask for billions).
constexpr uint32_t kMaxFileCount = 4096;

// The file's values, read as every TOML file of the system is read.
constexpr auto& number_of = os::toml_u32;
constexpr auto& flag_of = os::toml_flag;
constexpr auto& string_of = os::toml_string;
constexpr auto& key_of = os::toml_key;

// Empty text stays empty, so an unset dol or symbols path remains "". Absolute paths are returned
// as written. A relative path is joined to the file's folder and normalized, so base "games/x"
// with "../main.dol" gives "games/main.dol" in native separators.
std::string resolve(const std::filesystem::path& base, const std::string& text) {
  if (text.empty()) return text;
  std::filesystem::path path = os::utf8_path(text);
  if (path.is_absolute()) return text;
  return os::utf8((base / path).lexically_normal().make_preferred());
}

// Hook names become calls in the generated C++ sources.
bool is_identifier(const std::string& name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// Calls read(entry) for each table of the array of tables [[key]] (none when the key is
// missing); false, with the message that read or this function set, at the first failure.
template <class Read>
bool for_each_table(const toml::table& root, const char* key, std::string* message, Read read) {
  const toml::array* entries = os::toml_array(root, key);
  if (!entries) return true;
  for (const toml::node& element : *entries) {
    const toml::table* entry = element.as_table();
    if (!entry) {
      *message = std::string("[[") + key + "]] entries must be tables";
      return false;
    }
    if (!read(entry)) return false;
  }
  return true;
}

// On failure, fields read before the bad key keep their new values, so the Config is left partly
// updated.
bool apply(Config* config, const toml::table& root, const std::filesystem::path& base,
           std::string* message) {
  const toml::table* input = root.get_as<toml::table>("input");
  config->dol = resolve(base, string_of(key_of(input, "dol")).value_or(""));
  config->symbols = resolve(base, string_of(key_of(input, "symbols")).value_or(""));

  const toml::table* output = root.get_as<toml::table>("output");
  // Unlike the input paths, the output directory is kept as written and is not resolved against
  // the file's folder.
  if (auto directory = string_of(key_of(output, "directory"))) config->directory = *directory;
  if (const toml::node* node = key_of(output, "file_count")) {
    auto count = number_of(node);
    if (!count) {
      *message = "output.file_count must be a positive integer";
      return false;
    }
    config->file_count = *count;
  }
  // This range check runs even when file_count is absent, so a value set before load must also lie
  // within 1..4096.
  if (config->file_count == 0) {
    *message = "output.file_count must be at least 1";
    return false;
  }
  if (config->file_count > kMaxFileCount) {
    *message = "output.file_count must be at most " + std::to_string(kMaxFileCount);
    return false;
  }

  if (const toml::table* analysis = root.get_as<toml::table>("analysis")) {
    if (const toml::node* node = analysis->get("sda_base")) {
      // The optional is assigned before it is tested, so a bad value also clears a sda_base that
      // was set earlier.
      if (!(config->sda_base = number_of(node))) {
        *message = "analysis.sda_base must be an address";
        return false;
      }
    }
    if (const toml::node* node = analysis->get("sda2_base")) {
      if (!(config->sda2_base = number_of(node))) {
        *message = "analysis.sda2_base must be an address";
        return false;
      }
    }
    if (auto checks = flag_of(analysis->get("interrupt_checks"))) config->interrupt_checks = *checks;
    // toml++ get_as returns null for a value that is not an array, so such a value is ignored
    // silently. Names go into a set, so duplicates collapse and names from earlier loads remain.
    if (const toml::array* names = analysis->get_as<toml::array>("exception_return")) {
      for (const toml::node& element : *names) {
        auto name = string_of(&element);
        if (!name) {
          *message = "analysis.exception_return must be a list of function names";
          return false;
        }
        config->exception_return.insert(*name);
      }
    }
  }

  // Overrides are appended, so loading a second file adds to the list instead of replacing it. A
  // missing name becomes empty.
  const bool function_entries_read = for_each_table(root, "function", message, [&](const toml::table* entry) {
    auto address = number_of(entry->get("address"));
    auto size = number_of(entry->get("size"));
    if (!address || !size) {
      *message = "[[function]] needs address and size";
      return false;
    }
    config->functions.push_back({*address, *size, string_of(entry->get("name")).value_or("")});
    return true;
  });
  if (!function_entries_read) return false;

  // Only the presence of bctr, table and count is checked here.
  const bool jumptable_entries_read = for_each_table(root, "jump_table", message, [&](const toml::table* entry) {
    auto bctr = number_of(entry->get("bctr"));
    auto table = number_of(entry->get("table"));
    auto count = number_of(entry->get("count"));
    if (!bctr || !table || !count) {
      *message = "[[jump_table]] needs bctr, table and count";
      return false;
    }
    config->jump_tables.push_back({*bctr, *table, *count});
    return true;
  });
  if (!jumptable_entries_read) return false;

  // Patches are keyed by address, so a later entry for the same address replaces the earlier one.
  const bool patch_entries_read = for_each_table(root, "patch", message, [&](const toml::table* entry) {
    auto address = number_of(entry->get("address"));
    auto value = number_of(entry->get("value"));
    if (!address || !value) {
      *message = "[[patch]] needs address and value";
      return false;
    }
    config->patches[*address] = *value;
    return true;
  });
  if (!patch_entries_read) return false;

  // The name checks run in order: present and non-empty, then an identifier, then not reserved. A
  // later hook at the same address replaces the earlier one, and skip and return default to false.
  const bool hook_entries_read = for_each_table(root, "hook", message, [&](const toml::table* entry) {
    auto address = number_of(entry->get("address"));
    if (!address) {
      *message = "[[hook]] needs an address";
      return false;
    }
    std::string function = string_of(entry->get("function")).value_or("");
    if (function.empty()) {
      *message = "[[hook]] needs a function name";
      return false;
    }
    if (!is_identifier(function)) {
      *message = "[[hook]] at " + hex8(*address) + ": function \"" + function +
                 "\" is not a C++ identifier";
      return false;
    }
    // The rules that keep the functions' own names clear of keywords and of the names
    // the generated code uses leave a usable name as it is.
    if (sanitize_identifier(function, *address) != function) {
      *message = "[[hook]] at " + hex8(*address) + ": function \"" + function +
                 "\" is a name C++ or the generated code keeps for itself";
      return false;
    }
    Hook hook;
    hook.address = *address;
    hook.function = std::move(function);
    hook.skip = flag_of(entry->get("skip")).value_or(false);
    hook.returns = flag_of(entry->get("return")).value_or(false);
    config->hooks[*address] = std::move(hook);
    return true;
  });
  // The hook array is read last, so its result is the result of apply.
  return hook_entries_read;
}

}  // namespace

// A path with no folder has an empty parent_path, and base / path then yields the relative path
// unchanged.
bool Config::load(const std::string& path, std::string* error) {
  std::filesystem::path file = os::utf8_path(path);
  // A folder opens as an empty file and would read as the defaults; a named pipe would
  // keep the open waiting for a writer.
  std::error_code ec;
  // The error_code overload keeps status from throwing. A path that does not exist passes this
  // check and is left for parse_file to report.
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    if (error) *error = path + (std::filesystem::is_directory(status) ? ": a folder, not a file" : ": not a regular file");
    return false;
  }
  toml::table root;
  try {
    root = toml::parse_file(os::utf8(file));
  } catch (const toml::parse_error& e) {
    if (error) {
      *error = path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    }
    return false;
  }
  std::string message;
  if (!apply(this, root, file.parent_path(), &message)) {
    if (error) *error = path + ": " + message;
    return false;
  }
  return true;
}

}  // namespace recomp
