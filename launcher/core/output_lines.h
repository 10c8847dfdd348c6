// A child program's output taken apart into lines as it arrives, in whatever pieces
// the pipe hands over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Appends `chunk` to `carry` and takes out every complete line: the text before each
// line feed, without one carriage return at its end. Empty lines are dropped. What
// follows the last line feed stays in `carry`. The carry holds bytes, so a character
// split between two pieces reaches the line whole.
std::vector<std::string> take_lines(std::string* carry, std::string_view chunk);

// At the end of the output: the unfinished last line, if it holds any text, and an
// empty carry.
std::vector<std::string> take_rest(std::string* carry);

}  // namespace launcher
