// Splitting a header value that is a comma list (Connection,
// Transfer-Encoding, Content-Length, Content-Encoding) into its elements.
#ifndef ZELVORA_ENGINE_COMMALIST_H
#define ZELVORA_ENGINE_COMMALIST_H

#include <string>
#include <vector>

// Appends to *elements every element of value, split at each comma, without
// the spaces and tabs around it. Empty elements are kept, for the caller to
// judge: "a,,b" gives "a", "", "b", and "" gives one empty element.
void SplitCommaList(const std::string& value, std::vector<std::string>* elements);

#endif
