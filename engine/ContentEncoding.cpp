#include "engine/ContentEncoding.h"

#include "engine/CommaList.h"
#include "platform/CRuntime.h"

namespace {

struct CodingEntry {
  const char* m_Name;
  // 0 for "identity": the entry names no coding at all.
  int m_IsCoding;
  ContentCoding m_Coding;
  const char* m_Suffix;
};

const CodingEntry kCodings[] = {
    {"gzip", 1, CODING_GZIP, ".gzip"},
    {"x-gzip", 1, CODING_GZIP, ".gzip"},
    {"deflate", 1, CODING_DEFLATE, ".deflate"},
    {"identity", 0, CODING_GZIP, ""},
};

// The table's entry for a name, or NULL.
const CodingEntry* FindCoding(const std::string& name) {
  for (const CodingEntry& entry : kCodings) {
    if (StrICmp(name.c_str(), entry.m_Name) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

int ReadContentCodings(const std::string& value, std::vector<ContentCoding>& codings) {
  codings.clear();
  std::vector<std::string> names;
  SplitCommaList(value, &names);
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const CodingEntry* entry = FindCoding(name);
    if (entry == nullptr || (entry->m_IsCoding && codings.size() == kMostContentCodings)) {
      codings.clear();
      return 0;
    }
    if (entry->m_IsCoding) codings.push_back(entry->m_Coding);
  }
  return 1;
}

int IsCompressedEncoding(const std::string& value) {
  std::vector<ContentCoding> codings;
  return ReadContentCodings(value, codings) && !codings.empty();
}

const char* CodingSuffix(const std::string& value) {
  std::vector<std::string> entries;
  SplitCommaList(value, &entries);
  for (size_t i = entries.size(); i-- > 0;) {
    if (entries[i].empty()) continue;
    const CodingEntry* entry = FindCoding(entries[i]);
    if (entry == nullptr) return "";
    if (entry->m_IsCoding) return entry->m_Suffix;
  }
  return "";
}
