/*
 * Stateless helpers: an in-place replace-all and an HTTP header-token check.
 */
#include "frontend/TextHelpers.h"

#include <cstring>

void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return;
  const size_t patternLength = pattern.size();
  const size_t replacementLength = replacement.size();
  size_t position = 0;
  while ((position = text.find(pattern, position)) != std::string::npos) {
    text.replace(position, patternLength, replacement);
    // Skipping the inserted text stops a replacement that contains the pattern from matching
    // again: "a" to "aa" in "aa" gives "aaaa" rather than looping forever.
    position += replacementLength;
  }
}

int IsHeaderToken(const std::string& name) {
  if (name.empty()) return 0;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    const int alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    // Non-ASCII bytes fail both tests.
    if (!alnum && !strchr("!#$%&'*+-.^_`|~", c)) return 0;
  }
  return 1;
}
