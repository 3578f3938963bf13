// What stands at a path that output may go to, looked at once: whether the
// path itself is a symbolic link, and what it leads to with links followed.
// Every rule about links and outlets at an output path (preparing it, a
// batch's files, the download's file, the earlier file) reads this one look.
#ifndef ZELVORA_ENGINE_OUTPUTPLACE_H
#define ZELVORA_ENGINE_OUTPUTPLACE_H

#include "platform/FileSystem.h"

struct OutputPlace {
  // The path itself is a symbolic link, whatever it points to, nothing too.
  int m_Link = 0;
  // What stands there, links followed.
  PathKind m_Leads = PATH_MISSING;
  // What it leads to is a regular file.
  int m_Regular = 0;

  // Something stands at the path: a file, a directory, or a link, even one
  // that leads nowhere.
  int Taken() const { return m_Link || m_Leads != PATH_MISSING; }
  // A regular file of its own, not reached through a link: the only kind
  // that can be an earlier file of the user's.
  int OwnRegularFile() const { return !m_Link && m_Regular; }
  // A pipe or a device, through a link or not: written through, never
  // moved, truncated or resumed.
  int LeadsToOutlet() const { return m_Leads == PATH_FILE && !m_Regular; }
};

// The look at path (NULL or empty: nothing there).
OutputPlace LookAtOutputPath(const char* path);

#endif
