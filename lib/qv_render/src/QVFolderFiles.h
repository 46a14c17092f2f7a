#pragma once
#include "QVEntryFile.h"
#include <set>
#include <string>
#include <utility>
#include <vector>

// The entries of one folder, listed once, and the one rule by which its content index
// counts its files and finds the file of a name. The index builder, the readers of an
// index and the file-by-file scan all ask it, so that they agree on what the index lists
// and on which file an entry is. Names are the bytes that the file system gives.
class QVFolderFiles {
public:
  // What a file of a folder is to its index, by its name.
  enum class Kind {
    Skipped,  // an index (content.xml, content.inv) or a temporary file of the program
    Report,   // the extension .bdt or .rtf, in any case: a report entry
    NoImage,  // another name that ends in the letters bdt or rtf ("NOTESBDT"): never read
              // as an image, and no report entry either
    Image,    // any other name: read as a DICOM file
  };
  static Kind kindOf(const std::string& name);
  // The name ends in the letters bdt or rtf, in any case, with or without a dot: a
  // report's name, never read as an image.
  static bool isReportName(const std::string& name);

  // How a name is matched with an entry.
  enum class Match { Any, File, Directory };

  // Lists the folder; one that cannot be read lists nothing. The mask (as a file search
  // takes it) bounds the files an index counts.
  explicit QVFolderFiles(const std::string& folder, const std::string& mask = "*.*");

  // The folder could be listed.
  bool isListed() const { return m_bListed; }
  // The path of a name of the folder: the folder as given, a '/' unless it ends in one,
  // and the name (pathIn).
  std::string pathOf(const std::string& name) const { return pathIn(m_strFolder, name); }
  static std::string pathIn(const std::string& folder, const std::string& name);
  // The regular files that an index of the folder counts (of every kind but Skipped, and
  // matching the mask), links followed, in the order of their names without regard to
  // case (ASCII letters), names that differ only in case in the order of their bytes.
  std::vector<std::string> indexFiles() const;
  // The entries that are no folders, in the same order.
  std::vector<std::string> nonFolders() const;

  // The names that the folder's index gives its entries: a file whose name the index
  // gives exactly is that entry's, never another one's by case.
  void claim(const std::string& name) { m_claimed.insert(name); }
  // The name of the regular file that an index entry named Name stands for: the file of
  // exactly that name; else the one that matches it without regard to case, unless the
  // index gives that one's own name; empty when there is none.
  std::string fileOf(const std::string& name) const;
  // The file of an index entry (fileOf its name, into Found; empty when none) and what it
  // is to the entry: Gone when there is none, unless the entry keeps no stamp.
  QVEntryFile::State stateOf(const QVEntryFile& file, std::string& found) const;
  // The entry of the kind that matches Name: exactly, else without regard to case (the
  // first in order); empty when none.
  std::string match(const std::string& name, Match kind) const;

private:
  struct Entry {
    std::string name;
    std::string lower;  // the name in small letters (ASCII)
    bool directory;     // links followed
    bool regular;
  };
  // Orders entries and names in small letters by the latter.
  struct ByLower {
    bool operator()(const Entry& entry, const std::string& lower) const { return entry.lower < lower; }
    bool operator()(const std::string& lower, const Entry& entry) const { return lower < entry.lower; }
  };
  using Range = std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>;
  // The entries whose names match Name without regard to case, in order.
  Range entriesOf(const std::string& name) const;
  bool fits(const Entry& entry, Match kind) const;

  std::string m_strFolder;
  std::string m_strMask;
  bool m_bListed = false;
  // In the order of their names without regard to case (indexFiles).
  std::vector<Entry> m_entries;
  std::set<std::string> m_claimed;
};
