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

// One entry of the list, in the order sent, into *list.
void ReadEntry(const CodingEntry* entry, ContentCodingList* list) {
  if (entry == nullptr) {
    // A coding the table lacks: the body stays as it came, named for it.
    list->m_Known = 0;
    list->m_Suffix = "";
    return;
  }
  if (!entry->m_IsCoding) return;
  list->m_Suffix = entry->m_Suffix;
  if (list->m_Codings.size() == kMostContentCodings) list->m_Known = 0;
  if (list->m_Known) list->m_Codings.push_back(entry->m_Coding);
}

}  // namespace

int ReadContentCodings(const std::string& value, ContentCodingList* list) {
  *list = ContentCodingList();
  std::vector<std::string> names;
  SplitCommaList(value, &names);
  for (const std::string& name : names) {
    if (!name.empty()) ReadEntry(FindCoding(name), list);
  }
  if (!list->m_Known) list->m_Codings.clear();
  return list->m_Known;
}
