// controls.toml's text: the built-in default (which also documents the format for the
// user), the reader and the writer.
#pragma once

#include <toml++/toml.h>

#include <optional>
#include <string>
#include <string_view>

#include "launcher/controls/controls_config.h"

namespace launcher {

// Written when the file is missing, parsed under every load; its leading comment
// block heads every saved file.
extern const std::string_view kDefaultControls;

// A default-constructed configuration with kDefaultControls read over it.
InputConfig default_controls();

// One list element by the device's rules, or nothing with a warning
// ("[<section>] <key>: unknown input "<name>" (left out)") appended to `warnings`.
std::optional<Binding> parse_binding(InputDevice device, const toml::node& element, std::string_view section,
                                     std::string_view key, std::string& warnings);

// The text of a binding as the file writes it; the kind alone decides the form.
// Empty when SDL has no name for it.
std::string binding_text(const Binding& binding);

// Reads a section (null: nothing to read) over `set`: a control key that is present
// replaces that control's list whole; one that is absent leaves it.
void read_section(const toml::node* section, InputDevice device, std::string_view name, BindingSet& set,
                  std::string& warnings);

// Reads a whole file's text over `config`. Invalid TOML leaves `config` alone, puts
// "line <N>: <description>" in `warnings` and gives false.
bool parse_controls(std::string_view text, InputConfig& config, std::string& warnings);

// Appends one section in the writer's form.
void write_section(std::string& out, std::string_view name, const BindingSet& set, bool with_steer,
                   bool with_deadzone);

// The whole file for a configuration: the default text's comment block, the three
// device sections, the tuning values. Numbers have two decimals after a point under
// every locale.
std::string controls_text(const InputConfig& config);

}  // namespace launcher
