#include "engine/ContentRange.h"

#include "engine/DecimalDigits.h"
#include "platform/CRuntime.h"

namespace {

// Reads the decimal number at *p into *number, moving *p past it: 0 for no
// digit or more than 64 bits.
int ReadNumber(const char** p, uint64_t* number) {
  const size_t digits = ReadDecimalDigits(*p, UINT64_MAX, number);
  *p += digits;
  return digits != 0 ? 1 : 0;
}

// Moves p past "bytes" and the spaces around it; NULL when it is not there.
const char* SkipUnit(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  if (StrNICmp(p, "bytes", 5) != 0) return nullptr;
  p += 5;
  if (*p != ' ' && *p != '\t') return nullptr;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

int ParseContentRange(const std::string& value, ContentRange* range) {
  ContentRange read;
  const char* p = SkipUnit(value.c_str());
  if (!p || !ReadNumber(&p, &read.m_First) || *p++ != '-' || !ReadNumber(&p, &read.m_Last) ||
      *p++ != '/')
    return 0;
  if (*p == '*') {
    ++p;
  } else if (ReadNumber(&p, &read.m_Total)) {
    read.m_TotalKnown = 1;
  } else {
    return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // A part that ends before it starts, or past the resource, names no bytes
  // that could be placed; nor does one whose last byte lies where no 64-bit
  // length of a resource reaches.
  if (*p != '\0' || read.m_First > read.m_Last || read.m_Last == UINT64_MAX ||
      (read.m_TotalKnown && read.m_Last >= read.m_Total))
    return 0;
  *range = read;
  return 1;
}

uint64_t ContentRangeLength(const ContentRange& range) {
  return range.m_Last - range.m_First + 1;
}

int ContentRangeReachesEnd(const ContentRange& range) {
  return !range.m_TotalKnown || range.m_Last + 1 == range.m_Total;
}
