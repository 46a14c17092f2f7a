/*
 * Copies the columns of an index row and builds from them the keys by which the browser trees
 * group and search. The constructor computes the prefixes and their small-letter forms once, so
 * later changes to the public fields do not reach them. The thumbnail and the check of the row
 * against its file are put off until first asked for, and their outcome is then kept, failures
 * included.
 */
#include "TBrowserRow.h"

#include "BrowserKey.h"
#include "Folders.h"
#include "MediumFiles.h"
#include "SysUtils.h"
#include "TBitmap.h"
#include "TNEWDATAFORM.h"

#include <algorithm>
#include <cstring>

namespace {

// From that position on the text holds nothing but blanks and control characters (what
// Trim takes).
bool blank(const std::string& text, size_t from) {
  // Without the cast, bytes from 0x80 on would be negative where char is signed, and letters
  // outside ASCII would count as blanks.
  return std::all_of(text.begin() + std::ptrdiff_t(from), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The separator follows the last field too, so a prefix ends at a field boundary: series "1" gives
// "1¦", which does not match "12¦".
std::string joinFields(std::initializer_list<const std::string*> fields) {
  std::string key;
  for (const std::string* field : fields) key += *field + kBrowserKeySeparator;
  return key;
}

}  // namespace

TBrowserRow::TBrowserRow(const TIndexRow& Row)
    : Name(Row.Column(0)),
      BirthDate(Row.Column(6)),
      Sex(Row.Column(8)),
      StudyDate(Row.Column(2)),
      StudyDescription(Row.Column(9)),
      Modality(Row.Column(7)),
      SeriesNumber(Row.Column(3)),
      ScoutFlag(Row.Column(13)),
      SeriesUid(Row.Column(14)),
      SopUid(Row.Column(11)),
      Description(Row.Column(12)),
      Path(Row.Column(5)),
      PatientId(Row.Column(1)),
      Patient(Row.BrowserPatient),
      FIdentity(Row.Identity) {
  const std::string study = StudyField(StudyDate, StudyDescription);
  FStudyPrefix = joinFields({&Name, &BirthDate, &Sex, &study, &Modality});
  // ImageIsSeries reads Modality, which is set by now. The SOP UID gives each CR, DX or XA image a
  // prefix of its own.
  FItemPrefix = FStudyPrefix + joinFields({&SeriesNumber, &SeriesUid, ImageIsSeries() ? &SopUid : &ScoutFlag});
  FPatientLower = BrowserKeyLower(PatientKey());
  FStudyLower = BrowserKeyLower(FStudyPrefix);
  FSeriesLower = BrowserKeyLower(HasSeriesUid(SeriesUid) ? FItemPrefix : FItemPrefix + joinFields({&Description}));
  if (HasStudyKey(StudyDate)) FKnownStudyLower = BrowserKeyLower(study);
}

std::string TBrowserRow::StudyField(const std::string& StudyDate, const std::string& StudyDescription) {
  if (HasStudyKey(StudyDate)) return StudyDate;
  return TNEWDATAFORM::StudyDateText(StudyDate) + kStudyKeyMark + kStudyKeyMark + StudyDescription;
}

bool TBrowserRow::HasStudyKey(const std::string& StudyDate) {
  const size_t mark = StudyDate.find(kStudyKeyMark);
  // The search for a key starts behind the whole mark, whatever its length in bytes: "D§7" has a
  // key, "D§ " and "D" have none.
  return mark != std::string::npos && !blank(StudyDate, mark + std::strlen(kStudyKeyMark));
}

bool TBrowserRow::HasSeriesUid(const std::string& SeriesUid) { return !blank(SeriesUid, 0); }

// Defined here, where TBitmap is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete the picture.
TBrowserRow::~TBrowserRow() = default;

bool TBrowserRow::NoItem() const {
  const std::string modality = UpperCase(Modality);
  return modality == "PS" || modality == "SR";
}

bool TBrowserRow::ImageIsSeries() const {
  const std::string modality = LowerCase(Modality);
  return modality == "cr" || modality == "dx" || modality == "xa";
}

std::string TBrowserRow::PatientKey() const {
  return Name + kBrowserKeySeparator + BirthDate + kBrowserKeySeparator + Sex;
}

// Ends in the description and "1¦", so its small-letter form begins with SeriesPrefixLower whether
// or not the row has a Series UID.
std::string TBrowserRow::NewSeriesKey() const {
  const std::string count = "1";
  return FItemPrefix + joinFields({&Description, &count});
}

// A row with no known identity, or a whole one, is accepted without touching the file. Otherwise
// the file's header must be readable and must not differ; a header that gives nothing means No.
bool TBrowserRow::VouchesForFile(const TRenderLibTable& Lib) {
  if (FVouch == TVouch::Unasked) {
    bool vouches = !FIdentity.Known || FIdentity.Whole;
    if (!vouches) {
      const TFileIdentity file = TFileIdentity::ReadHead(Lib, Path);
      vouches = file.Known && !file.differs(FIdentity);
    }
    FVouch = vouches ? TVouch::Yes : TVouch::No;
  }
  return FVouch == TVouch::Yes;
}

const TBitmap* TBrowserRow::Thumbnail() {
  if (FThumbnailRead) return FThumbnail.get();
  // Set before the search, so that a missing or broken picture is not looked for again.
  FThumbnailRead = true;
  const std::string folder = TNEWDATAFORM::FolderOfPath(Path);
  const std::string name = TNEWDATAFORM::FileNameOfPath(Path) + ".bmp";
  TCaseBlindFolders files;
  for (const char* sub : {"thumb", "thumbs"}) {
    const std::string thumbFolder = files.Find(folder, sub, true);
    const std::string file = thumbFolder.empty() ? std::string() : files.Find(thumbFolder, name, false);
    // Only a file that is missing or cannot be opened leads on to "thumbs"; one that opens but
    // fails to load ends the search.
    if (file.empty() || !CanOpenFile(file)) continue;
    auto picture = std::make_unique<TBitmap>();
    try {
      picture->LoadFromFile(file);
    } catch (const std::exception&) {
      // A picture that does not load leaves the series without one.
      return nullptr;
    }
    // Handed over only after loading succeeded, so FThumbnail never holds a half-read picture.
    FThumbnail = std::move(picture);
    break;
  }
  return FThumbnail.get();
}
