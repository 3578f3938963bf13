/*
 * Looks once at an output path, recording whether it is a link itself and what it leads to.
 */
#include "engine/OutputPlace.h"

OutputPlace LookAtOutputPath(const char* path) {
  OutputPlace place;
  if (!path || !*path) return place;
  place.m_Link = PathIsLink(path);
  place.m_Leads = PathGetKind(path);
  place.m_Regular = place.m_Leads == PATH_FILE && PathIsRegularFile(path);
  return place;
}
