#pragma once
// The values of one index row as the browser trees read them: the key fields, the
// keys and search prefixes built from them, and the series thumbnail, read once for
// the trees of all monitors.
#include "TIndexRow.h"

#include <memory>
#include <string>

class TBitmap;
class TRenderLibTable;

class TBrowserRow {
public:
  explicit TBrowserRow(const TIndexRow& Row);
  ~TBrowserRow();
  TBrowserRow(const TBrowserRow&) = delete;
  TBrowserRow& operator=(const TBrowserRow&) = delete;

  std::string Name;          // column 0
  std::string BirthDate;     // column 6
  std::string Sex;           // column 8
  std::string StudyDate;     // column 2, with its "§" part
  std::string StudyDescription;  // column 9
  std::string Modality;      // column 7
  std::string SeriesNumber;  // column 3
  std::string ScoutFlag;     // column 13
  std::string SeriesUid;     // column 14
  std::string SopUid;        // column 11
  std::string Description;   // column 12
  std::string Path;          // column 5
  std::string PatientId;     // column 1
  // The number of the row's patient item (TIndexRow::BrowserPatient); 0 until taken.
  int32_t Patient = 0;

  // Presentation states and structured reports get no item.
  bool NoItem() const;
  // CR, DX and XA: every image is an item of its own.
  bool ImageIsSeries() const;

  // Patient key: name¦birth date¦sex; study prefix: fields 0 to 4 and item prefix, the
  // prefix of the row's series item: fields 0 to 7 (the scout flag, or the SOP Instance
  // UID for CR, DX and XA), each followed by "¦". Field 3 is StudyField.
  std::string PatientKey() const;
  const std::string& StudyPrefix() const { return FStudyPrefix; }
  const std::string& ItemPrefix() const { return FItemPrefix; }
  // The same in small letters, for the searches.
  const std::string& PatientPrefixLower() const { return FPatientLower; }
  const std::string& StudyPrefixLower() const { return FStudyLower; }
  // The key of a new series item: the item prefix, the description and count 1.
  std::string NewSeriesKey() const;
  // What the key of the row's series item begins with, in small letters: the item prefix,
  // and for a row without Series UID its description and "¦" too (rows of one series
  // never differ in it).
  const std::string& SeriesPrefixLower() const { return FSeriesLower; }
  // The row's study field in small letters where it gives a study key; empty without one.
  const std::string& KnownStudyLower() const { return FKnownStudyLower; }

  // Field 3 of the keys: the study date text where a study key follows its "§"; else the
  // date, "§§" and the study description, so that rows of one date and no study key are
  // told apart by it (rows of one study never differ in it).
  static std::string StudyField(const std::string& StudyDate, const std::string& StudyDescription);
  // A study key that is not blank follows the first "§" of the study date text.
  static bool HasStudyKey(const std::string& StudyDate);
  // The Series Instance UID is not blank.
  static bool HasSeriesUid(const std::string& SeriesUid);

  // The picture beside the image file: thumb/<file>.bmp, else thumbs/<file>.bmp, both
  // looked up without regard to case; null when there is none or it does not load.
  const TBitmap* Thumbnail();
  // Whether the row stands for its file, so that a picture drawn from the file may show
  // under it: it was made from the file's header or from the viewer's own entry of it,
  // names nothing to compare, or is another writer's entry whose file's header agrees
  // with all that both give. The header is read once, and only here.
  bool VouchesForFile(const TRenderLibTable& Lib);

private:
  std::string FStudyPrefix, FItemPrefix;
  std::string FPatientLower, FStudyLower, FSeriesLower, FKnownStudyLower;
  std::unique_ptr<TBitmap> FThumbnail;
  bool FThumbnailRead = false;
  TFileIdentity FIdentity;
  enum class TVouch { Unasked, Yes, No } FVouch = TVouch::Unasked;
};
