/*
 * Splits a value at each comma, trimming spaces and tabs from every piece and keeping the empty
 * pieces.
 */
#include "engine/CommaList.h"

#include "engine/TextTrim.h"

void SplitCommaList(const std::string& value, std::vector<std::string>* elements) {
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    std::string element(value, start, comma == std::string::npos ? std::string::npos : comma - start);
    TrimText(element, " \t");
    elements->push_back(element);
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}
