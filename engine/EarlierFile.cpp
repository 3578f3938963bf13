#include "engine/EarlierFile.h"

#include "engine/OutputPlace.h"

std::string CEarlierFile::AsideName(const std::string& path) { return path + "_zelvor.bk"; }

int CEarlierFile::Find(const std::string& path) {
  m_Lock.Close();
  m_Path = path;
  m_Place = LookAtOutputPath(path.c_str()).OwnRegularFile() ? EARLIER_AT_PATH : EARLIER_NONE;
  return m_Place == EARLIER_AT_PATH;
}

int CEarlierFile::FindHeld(const std::string& path) {
  m_Lock.Close();
  m_Path = path;
  m_Place = EARLIER_NONE;
  const char* name = path.c_str();
  // Only a regular file is opened: a pipe would wait for a reader.
  if (!LookAtOutputPath(name).OwnRegularFile()) return 1;
  CFileOwner held(FileOpen(name, FILE_OPEN_WRITE_EXISTING, FILE_SHARE_EXCLUSIVE));
  if (!held.get() && PathIsLockedByAnother(name)) return 0;
  // What was opened is what is kept: a file moved away meanwhile is not.
  if (!Find(path)) return 1;
  m_Lock = std::move(held);
  return 1;
}

FileHandle CEarlierFile::HandOver(const std::string& path) {
  if (m_Place != EARLIER_AT_PATH || path != m_Path) return nullptr;
  return m_Lock.release();
}

int CEarlierFile::MoveAside(FileHandle lock) {
  CFileOwner held(lock);
  if (m_Place != EARLIER_AT_PATH) return 0;
  const char* path = m_Path.c_str();
  // Locked before the move, so that no other run can begin to write it on
  // the way; a file that cannot be read is moved without the lock.
  if (!held.get()) {
    held.reset(FileOpen(path, FILE_OPEN_READ_EXISTING, FILE_SHARE_EXCLUSIVE));
    if (!held.get() && PathIsLockedByAnother(path)) return 0;
  }
  if (!FileMove(path, Aside().c_str())) return 0;
  m_Lock = std::move(held);
  m_Place = EARLIER_ASIDE;
  return 1;
}

int CEarlierFile::BringBack() {
  if (m_Place != EARLIER_ASIDE) return 1;
  if (!FileMove(Aside().c_str(), m_Path.c_str())) return 0;
  m_Lock.Close();
  m_Place = EARLIER_AT_PATH;
  return 1;
}

int CEarlierFile::Drop() {
  if (m_Place != EARLIER_ASIDE) return 1;
  // Whatever took the path is not the body: the earlier file is all there is.
  if (!LookAtOutputPath(m_Path.c_str()).OwnRegularFile()) {
    BringBack();
    return -1;
  }
  if (!FileDelete(Aside().c_str())) return 0;
  m_Lock.Close();
  m_Place = EARLIER_NONE;
  return 1;
}
