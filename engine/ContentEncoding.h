// The content codings the program knows, in one table, and the one reading
// of a response's Content-Encoding value: which codings to undo, whether
// the program can undo them all, and the file-name suffix that -compress
// gives a body kept as it came. The head is read with it once
// (ReadBodyFields); everything else takes what that reading found.
#ifndef ZELVORA_ENGINE_CONTENTENCODING_H
#define ZELVORA_ENGINE_CONTENTENCODING_H

#include <cstddef>
#include <string>
#include <vector>

enum ContentCoding {
  CODING_GZIP,    // gzip members ("gzip", "x-gzip")
  CODING_DEFLATE  // a deflate stream ("deflate"), zlib-wrapped or raw
};

// A body may list at most this many codings and still be undone: each one
// costs a decoder of its own while the body streams.
const size_t kMostContentCodings = 4;

// What one Content-Encoding value says (ReadContentCodings).
struct ContentCodingList {
  // 1 when every entry is a coding of the table (or identity) and there
  // are at most kMostContentCodings of them.
  int m_Known = 1;
  // The codings in the order the server applied them (the first in the
  // list first), so the body is undone from the back; empty unless
  // m_Known: such a body is to be kept as it came.
  std::vector<ContentCoding> m_Codings;
  // The suffix for a body kept as it came: that of its outermost coding
  // (the last entry that is not identity or empty), ".gzip" or ".deflate";
  // "" when that coding is not in the table or there is none.
  const char* m_Suffix = "";

  // 1 when the body lists at least one coding and every one can be undone.
  int Undoable() const { return !m_Codings.empty(); }
};

// Reads a Content-Encoding value: a comma list of coding names, compared
// without regard to case, each with any spaces and tabs around it.
// "identity" and empty entries are no coding. *list is set anew; the
// result is its m_Known.
int ReadContentCodings(const std::string& value, ContentCodingList* list);

#endif
