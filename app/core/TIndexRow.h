#pragma once
// Index rows: one per image or report file, a caption (column 0) and 14 texts
// (columns 1 to 14). The main window keeps them in plain tables. An image row also
// knows its file as it was listed, and the other files that hold its image byte for
// byte, which stand in for its file when that goes.
#include "TFileDigest.h"
#include "TFileIdentity.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The columns of an index row, with the headers of the tables.
enum class IndexColumn : int {
  PatientName = 0,         // "Nachname / Vorname": the caption
  PatientId = 1,           // "PatId"
  StudyDate = 2,           // "Study Date": dd.mm.yyyy, from an image header followed by "§" and the study UID
  SeriesNumber = 3,        // "Serie"
  ImageNumber = 4,         // "Image Nr."
  FileName = 5,            // "File Name": the full path
  BirthDate = 6,           // "Birthday"
  Modality = 7,            // "Modality"
  Sex = 8,                 // "Sex"
  StudyDescription = 9,    // "Study"
  RowNumber = 10,          // "UID": a running number of the reader, not a UID
  SopInstanceUid = 11,     // "SOPInstance"
  SeriesDescription = 12,  // "Ser Desc"
  IsScout = 13,            // "IsScout": "1" or "0"
  SeriesInstanceUid = 14,  // "SeriesInstanceUID"
};

// A file that holds a row's image too.
struct TFileCopy {
  std::string Path;
  TFileStamp Stamp;  // the file as it was when it was found to hold the image
  // Another file (naming another patient or image) was found at the path since: it is a
  // copy again only by its digest.
  bool Replaced = false;
};

// The patient of a report row, as decided when its index was read: the report is
// offered with the loaded series of this patient only, and with none when Known is
// false (filed with nobody).
struct TFiledPatient {
  bool Known = false;
  std::string Name;
  std::string BirthDate;
  std::string PatientId;
  std::string StudyUid;  // the study the index filed it with, when it gives one
};

struct TIndexRow {
  static constexpr int ColumnCount = 15;
  std::string Caption;
  std::array<std::string, ColumnCount - 1> SubItems;
  // The row's file (column 5) as it was listed, and the digest of its bytes once it was
  // needed (when another row shared the row's UIDs). The file at the path is the row's
  // while it keeps the stamp, or, when it was replaced, while it holds the digest.
  TFileStamp Stamp;
  TFileDigest Digest;
  // The patient and image of the row's file, as its header or index entry named them: a
  // file found at the row's path, or opened for it, that names others is another file.
  TFileIdentity Identity;
  // Another file (naming another patient or image) was found at the row's path since it
  // was listed: the file there is the row's again only by its digest.
  bool FileReplaced = false;
  // Files of the same Series and SOP Instance UID and the same digest as the row's file,
  // which the tables do not list again.
  std::vector<TFileCopy> Copies;
  // A report row: its patient.
  TFiledPatient Patient;
  // An image row: the number of the patient item of the browser trees that it belongs
  // to (TBrowserPatients); 0 until the browser has taken it.
  int32_t BrowserPatient = 0;

  std::string& Column(int Index) {
    return const_cast<std::string&>(static_cast<const TIndexRow*>(this)->Column(Index));
  }
  const std::string& Column(int Index) const {
    if (Index < 0 || Index >= ColumnCount) throw std::out_of_range("TIndexRow::Column");
    return Index == 0 ? Caption : SubItems[static_cast<size_t>(Index - 1)];
  }
  std::string& Column(IndexColumn Index) { return Column(static_cast<int>(Index)); }
  const std::string& Column(IndexColumn Index) const { return Column(static_cast<int>(Index)); }
};

using TIndexRowTable = std::vector<TIndexRow>;
