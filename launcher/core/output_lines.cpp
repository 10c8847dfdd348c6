/*
 * Splits output that arrives in pieces into lines, keeping the unfinished tail in the caller's
 * carry between calls; take_rest hands out that tail once the output ends.
 */
#include "launcher/core/output_lines.h"

namespace launcher {
namespace {

void keep_line(std::string_view line, std::vector<std::string>* lines) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!line.empty()) lines->emplace_back(line);
}

}  // namespace

std::vector<std::string> take_lines(std::string* carry, std::string_view chunk) {
  std::vector<std::string> lines;
  // The carry holds no line feed: only the new piece is searched.
  std::size_t end = carry->size();
  carry->append(chunk);
  std::size_t start = 0;
  // With carry "ab" and chunk "c\nd", the search starts at 2 and finds the feed at 3. That yields
  // "abc", start becomes 4, and "d" stays in the carry.
  for (; (end = carry->find('\n', end)) != std::string::npos; start = ++end)
    keep_line(std::string_view(*carry).substr(start, end - start), &lines);
  carry->erase(0, start);
  return lines;
}

std::vector<std::string> take_rest(std::string* carry) {
  std::vector<std::string> lines;
  keep_line(*carry, &lines);
  carry->clear();
  return lines;
}

}  // namespace launcher
