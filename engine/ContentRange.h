// Reading what part of the resource a 206 answer holds, from its
// Content-Range.
#ifndef ZELVORA_ENGINE_CONTENTRANGE_H
#define ZELVORA_ENGINE_CONTENTRANGE_H

#include <cstdint>
#include <string>

// A Content-Range of one part: its first and last byte positions, and the
// resource's length when the value gives one.
struct ContentRange {
  uint64_t m_First = 0;
  uint64_t m_Last = 0;
  uint64_t m_Total = 0;
  // 0 for a total of "*": the resource's length was not known.
  int m_TotalKnown = 0;
};

// Reads a value whole: "bytes" (any case), blanks, first "-" last "/" and
// the total, a decimal number or "*", with nothing after it but blanks;
// first <= last < 2^64 - 1, and last < total when the total is a number.
// 1 with *range, else 0 with *range untouched.
int ParseContentRange(const std::string& value, ContentRange* range);

// The body bytes the part holds: last - first + 1, never 0.
uint64_t ContentRangeLength(const ContentRange& range);

// 1 when the part runs to the resource's end: its last byte is the total's
// last, or the total is unknown ("*"), so nothing says more follows.
int ContentRangeReachesEnd(const ContentRange& range);

#endif
