#pragma once
#include "TQVString.h"

class IQVDataset;
class QVTagAddress;

// The file that an index entry of this system was made from: its name as the file system
// gives it, and its stamp as it was when the entry was made (size, modification time,
// change time and inode number). Both stand in the entry's group "file", which readers
// that do not know it pass over. A reader tells by the stamp whether the file at the name
// is still the one the entry was made from: a copy put in its place keeps size and
// modification time, never change time and inode number.
class QVEntryFile {
public:
  // What the file at an entry's name is to the entry.
  enum class State {
    Unstamped,  // the entry keeps no stamp (another writer's): nothing to tell, file or none
    Fits,       // the file has the stamp the entry keeps
    Dated,      // it has what the entry keeps, but the entry is of an earlier form without the
                // change time and inode number that the file system keeps: it wants its stamp
    Changed,    // another stamp: the entry may not describe it
    Gone,       // no regular file at the name
  };

  QVEntryFile();
  // The name and stamp of the file at path, taken now; a stamp of nothing when no regular
  // file is there.
  explicit QVEntryFile(const TQVString& path);

  // The name with its bytes as the file system gives them.
  const TQVString& getName() const { return m_strName; }
  // The entry keeps a stamp: size and modification time at least.
  bool isStamped() const { return !m_strSize.empty() && !m_strModified.empty(); }
  // Writes the stamp below the entry, and the name's bytes where the document cannot hold
  // them as text (readBackText gives another text: a name that is no UTF-8, one with
  // blanks around it or a control byte).
  void writeToDataset(IQVDataset* dataset, const QVTagAddress& entry) const;
  // Reads what the entry keeps. ShownName: the entry's name as the document holds it as
  // text, the name unless the entry keeps the name's bytes.
  void readFromDataset(IQVDataset* dataset, const QVTagAddress& entry, const TQVString& shownName);
  // The file at path against the stamp kept. A modification time in whole seconds (a file
  // system that keeps no finer one, as on a disc) fits a kept time of the same second.
  // Change time and inode number count where the entry keeps them and the file system
  // keeps them for a file (not on a read-only medium, FAT, exFAT or FUSE).
  State stateOf(const TQVString& path) const;

  // The file's size in bytes and its modification time (seconds and nanoseconds since the
  // epoch, "1700000000.250000000"); empty in an entry of another writer.
  const TQVString& getSize() const { return m_strSize; }
  const TQVString& getModified() const { return m_strModified; }
  // The change time (as the modification time) and inode number; empty in an entry of
  // another writer or of the earlier form.
  const TQVString& getChanged() const { return m_strChanged; }
  const TQVString& getInode() const { return m_strInode; }

private:
  TQVString m_strName;
  TQVString m_strSize;
  TQVString m_strModified;
  TQVString m_strChanged;
  TQVString m_strInode;
};
