// The browser trees of the main window: items from index rows, browser keys, the
// series rows of a key and the opening of a study after a scan.
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "FormTables.h"
#include "ILoadViewport.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TBrowserThumbnail.h"
#include "TBrowserRow.h"
#include "TDOWNPANELFORM.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TTimer.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kSeriesItemHeight = 52;
constexpr int kWalkBackSteps = 500;

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The item belongs to the patient, and its key begins with the prefix.
bool keyBegins(const TElTreeItem* item, const std::string& lowerPrefix, int32_t patient) {
  const TBrowserKey* key = ItemBrowserKey(item);
  return key && key->Patient == patient && startsWith(key->Lower, lowerPrefix);
}

// The first item of the patient, in item order, whose key begins with the prefix.
TElTreeItem* findItem(TElTree* tree, const std::string& lowerPrefix, int32_t patient) {
  TElTreeItems* items = tree->Items();
  for (int i = 0, n = items->Count(); i < n; ++i)
    if (keyBegins(items->Item(i), lowerPrefix, patient)) return items->Item(i);
  return nullptr;
}

// Two fields of keys agree as the trees compare them: without regard to case. Up to the
// first byte beyond ASCII the letters are compared in place (lowering a text beyond
// ASCII keeps the bytes before it where they are); from there on, as BrowserKeyLower
// gives both.
bool sameKeyField(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (size_t i = 0;; ++i) {
    if (i == a.size() || i == b.size()) return a.size() == b.size();
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if ((ca | cb) & 0x80) break;
    if (lower(ca) != lower(cb)) return false;
  }
  return BrowserKeyLower(a) == BrowserKeyLower(b);
}

// The patient item that takes the row; none for a row that gets no item.
int32_t takePatient(TBrowserPatients& patients, const TBrowserRow& values) {
  return values.NoItem() ? 0 : patients.Take(values.PatientPrefixLower(), values.PatientId, values.KnownStudyLower());
}

// The text of a patient item of that key: name and birth date, and the Patient ID where
// one is given.
std::string patientCaption(const std::string& key, const std::string& id) {
  const TBrowserKeyFields f = SplitBrowserKey(key);
  const std::string caption = f[0] + " *" + f[1];
  return TBrowserPatients::GivesId(id) ? caption + " (ID " + Trim(id) + ")" : caption;
}

// Opens a study of the tree with the series-busy flag set; what the opening raises
// stays here.
void openWithSeriesBusy(TNEWDATAFORM* form, TElTreeItem* item) {
  SeriesBusy = true;
  try {
    form->OpenBrowserItem(item, nullptr);
  } catch (...) {
  }
  SeriesBusy = false;
}

}  // namespace

std::vector<TElTree*> TNEWDATAFORM::BrowserTrees() const {
  std::vector<TElTree*> trees;
  for (int m = 0; m < MonitorsInUse(); ++m) {
    TForm* panel = PanelFormTable[static_cast<size_t>(m)];
    if (auto* tree = panel ? dynamic_cast<TElTree*>(panel->FindComponent("ElTree1")) : nullptr)
      trees.push_back(tree);
  }
  return trees;
}

TElTreeItem* TNEWDATAFORM::BuildBrowserTree(TElTree* Tree, const TIndexRow& Row) {
  const std::vector<TElTree*> trees = BrowserTrees();
  TElTree* first = Tree ? Tree : (trees.empty() ? nullptr : trees.front());
  if (!first) return nullptr;
  TBrowserRow values(Row);
  if (!values.Patient) values.Patient = takePatient(FPatients, values);
  if (UpdateSeriesItem(first, Row, true, values)) {
    for (TElTree* tree : trees)
      if (tree != first) UpdateSeriesItem(tree, Row, true, values);
    return nullptr;
  }
  if (HasStudyItem(first, values)) {
    for (TElTree* tree : trees) AddSeriesItem(tree, Row, values);
    return nullptr;
  }
  const bool patientKnown = HasPatientItem(first, values);
  TElTreeItem* study = nullptr;
  for (TElTree* tree : trees) {
    study = patientKnown ? AddStudyItem(tree, Row, values) : AddPatientItem(tree, Row, values);
    if (!patientKnown) ShowPatientCaptions(tree);
  }
  return study;
}

int32_t TNEWDATAFORM::TakeBrowserPatient(TIndexRow& Row) {
  if (!Row.BrowserPatient) Row.BrowserPatient = takePatient(FPatients, TBrowserRow(Row));
  return Row.BrowserPatient;
}

void TNEWDATAFORM::TakeBrowserPatients(TIndexRowTable& Rows) {
  // Rows that give a Patient ID go first, those whose study an item holds already before
  // the others, and rows without ID last: each then finds the item of its study, in
  // whatever order the rows and their folders came.
  // Each row's key fields are made once: a large scan's table is taken here in one go.
  enum Turn : char { HeldStudy, WithId, WithoutId };
  struct TPending {
    Turn When;
    TIndexRow* Row;
    std::unique_ptr<const TBrowserRow> Values;
  };
  std::vector<TPending> pending;
  for (TIndexRow& row : Rows) {
    if (row.BrowserPatient) continue;
    auto values = std::make_unique<const TBrowserRow>(row);
    const Turn turn = !TBrowserPatients::GivesId(values->PatientId) ? WithoutId
                      : FPatients.HoldsStudy(values->PatientPrefixLower(), values->PatientId, values->KnownStudyLower())
                          ? HeldStudy
                          : WithId;
    pending.push_back({turn, &row, std::move(values)});
  }
  for (Turn turn : {HeldStudy, WithId, WithoutId})
    for (const TPending& p : pending)
      if (p.When == turn) p.Row->BrowserPatient = takePatient(FPatients, *p.Values);
  for (TElTree* tree : BrowserTrees()) ShowPatientCaptions(tree);
}

int32_t TNEWDATAFORM::FindBrowserPatient(const TIndexRow& Row) const {
  if (Row.BrowserPatient) return Row.BrowserPatient;
  const TBrowserRow values(Row);
  return FPatients.Find(values.PatientPrefixLower(), values.PatientId, values.KnownStudyLower());
}

void TNEWDATAFORM::ShowPatientCaptions(TElTree* Tree) {
  if (!Tree) return;
  TElTreeItems* items = Tree->Items();
  std::vector<std::string> plain(static_cast<size_t>(items->RootCount()));
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = patientCaption(ItemKeyText(items->RootItem(int(i))), "");
  for (size_t i = 0; i < plain.size(); ++i) {
    TElTreeItem* patient = items->RootItem(int(i));
    const bool readsTheSame = std::count(plain.begin(), plain.end(), plain[i]) > 1;
    const std::string caption =
        readsTheSame ? patientCaption(ItemKeyText(patient), FPatients.IdOf(ItemKey(patient).Patient)) : plain[i];
    if (patient->Text() != caption) patient->SetText(caption);
  }
}

bool TNEWDATAFORM::HasPatientItem(TElTree* Tree, const TBrowserRow& Values) {
  return Tree && findItem(Tree, Values.PatientPrefixLower(), Values.Patient) != nullptr;
}

bool TNEWDATAFORM::HasStudyItem(TElTree* Tree, const TBrowserRow& Values) {
  return Tree && findItem(Tree, Values.StudyPrefixLower(), Values.Patient) != nullptr;
}

TElTreeItem* TNEWDATAFORM::FindStudyItem(TElTree* Tree, const TBrowserRow& Values) {
  if (!Tree) {
    const std::vector<TElTree*> trees = BrowserTrees();
    if (trees.empty()) return nullptr;
    Tree = trees.back();
  }
  return findItem(Tree, Values.StudyPrefixLower(), Values.Patient);
}

bool TNEWDATAFORM::UpdateSeriesItem(TElTree* Tree, const TIndexRow&, bool Update, const TBrowserRow& Values) {
  if (Values.NoItem()) return true;
  if (!Tree) return false;
  TElTreeItems* items = Tree->Items();
  for (int i = 0, n = items->Count(); i < n; ++i) {
    TElTreeItem* item = items->Item(i);
    const TBrowserKey* key = ItemBrowserKey(item);
    // Another patient's items are passed by: no row joins them.
    if (key && key->Patient != Values.Patient) continue;
    bool joins = key && startsWith(key->Lower, Values.SeriesPrefixLower());
    // Each image of a CR, DX or XA has an item of its own; images that share their
    // series and SOP Instance UID share it, as its key selects them all.
    if (!joins && Values.ImageIsSeries()) continue;
    // A further scout image of the study and modality joins the scout item, whatever
    // the lengths of the series number and UID of the scout that made it.
    if (!joins && Values.ScoutFlag == "1" && key && startsWith(key->Lower, Values.StudyPrefixLower()))
      joins = SplitBrowserKey(key->Text)[7] == "1";
    if (!joins) continue;
    if (!Update) return true;
    // The item takes the row's series fields (for scouts those of the latest one) and
    // counts the row.
    SetItemKey(item,
               Values.ItemPrefix() + SplitBrowserKey(key->Text)[8] + kBrowserKeySeparator +
                   std::to_string(GetKeyImageCount(key->Text) + 1) + kBrowserKeySeparator,
               Values.Patient);
    item->RedrawItem();
    return true;
  }
  return false;
}

void TNEWDATAFORM::AddSeriesItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values) {
  if (!Tree) return;
  TElTreeItem* study = findItem(Tree, Values.StudyPrefixLower(), Values.Patient);
  if (!study) {
    // A tree that lacks the study of the other trees gets it whole.
    AddStudyItem(Tree, Row, Values);
    return;
  }
  TElTreeItem* series = Tree->Items()->AddChild(study, std::string(51, ' '));
  series->Hint.clear();
  series->SetOwnerHeight(true);
  series->SetHeight(kSeriesItemHeight);
  SetItemKey(series, Values.NewSeriesKey(), Values.Patient);
  if (const TBitmap* picture = SeriesPicture(Values)) series->MainStyle()->Picture()->Assign(picture);
  series->RedrawItem();
}

const TBitmap* TNEWDATAFORM::SeriesPicture(TBrowserRow& Values) {
  // The picture was drawn from the file at the row's path: under a row that does not
  // stand for that file it could show another patient's image.
  const TBitmap* picture = Values.Thumbnail();
  if (!picture && FThumbnails) picture = FThumbnails->KeptPicture(Values.Path);
  if (picture && Values.VouchesForFile(RenderLib)) return picture;
  if (!FThumbnails) return nullptr;
  return FThumbnails->ErrorPicture(GetProgramFolder() + Loader.Settings.ErrorImageName);
}

TElTreeItem* TNEWDATAFORM::AddStudyItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values) {
  if (!Tree) return nullptr;
  TElTreeItem* patient = findItem(Tree, Values.PatientPrefixLower(), Values.Patient);
  if (!patient) return AddPatientItem(Tree, Row, Values);
  TElTreeItem* study = Tree->Items()->AddChild(patient, Values.Modality + " " + StudyDateText(Values.StudyDate));
  SetItemKey(study, Values.StudyPrefix(), Values.Patient);
  AddSeriesItem(Tree, Row, Values);
  return study;
}

TElTreeItem* TNEWDATAFORM::AddPatientItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values) {
  if (!Tree) return nullptr;
  TElTreeItem* patient = Tree->Items()->AddChild(nullptr, patientCaption(Values.PatientKey(), ""));
  SetItemKey(patient, Values.PatientKey(), Values.Patient);
  return AddStudyItem(Tree, Row, Values);
}

std::string TNEWDATAFORM::StudyDateText(const std::string& Text) { return Text.substr(0, Text.find(kStudyKeyMark)); }

int32_t TNEWDATAFORM::GetKeyImageCount(const std::string& Key) {
  const std::string field = SplitBrowserKey(Key)[9];
  int64_t count = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    count = std::min<int64_t>(count * 10 + (c - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(count);
}

std::string TNEWDATAFORM::GetKeySeriesNumber(const std::string& Key) { return SplitBrowserKey(Key)[5]; }

std::string TNEWDATAFORM::GetKeySeriesDescription(const std::string& Key) { return SplitBrowserKey(Key)[8]; }

std::string TNEWDATAFORM::GetKeyModality(const std::string& Key) { return SplitBrowserKey(Key)[4]; }

bool TNEWDATAFORM::IsStudyKey(const std::string& Key) {
  const TBrowserKeyFields f = SplitBrowserKey(Key);
  return f[5].empty() && f[7].empty() && (!f[3].empty() || !f[4].empty());
}

bool TNEWDATAFORM::IsSeriesKey(const std::string& Key) {
  const TBrowserKeyFields f = SplitBrowserKey(Key);
  return (!f[3].empty() || !f[4].empty()) && (!f[5].empty() || !f[7].empty());
}

void TNEWDATAFORM::SelectSeriesImages(const TBrowserKey& Key) {
  lvSelectedList.clear();
  const TBrowserKeyFields f = SplitBrowserKey(Key.Text);
  const std::string modality = LowerCase(f[4]);
  const bool imageIsSeries = modality == "cr" || modality == "dx" || modality == "xa";
  // A series without UID is told apart by its description as well.
  const bool byDescription = !TBrowserRow::HasSeriesUid(f[6]);
  // The rows that joined the item: its patient item's, of the key's fields without
  // regard to case, as the trees compare them.
  for (TIndexRow& row : lvAllList) {
    if (row.BrowserPatient != Key.Patient) continue;
    const std::string& date = row.Column(2);
    const bool sameStudy = TBrowserRow::HasStudyKey(date)
                               ? sameKeyField(date, f[3])
                               : sameKeyField(TBrowserRow::StudyField(date, row.Column(9)), f[3]);
    if (!sameKeyField(row.Column(0), f[0]) || !sameStudy || !sameKeyField(row.Column(6), f[1]) ||
        !sameKeyField(row.Column(7), f[4]) || !sameKeyField(row.Column(8), f[2]))
      continue;
    bool member = false;
    if (imageIsSeries)
      member = sameKeyField(row.Column(14), f[6]) && sameKeyField(row.Column(11), f[7]);
    else if (f[7] == "1")
      member = row.Column(13) == "1";
    else
      member = sameKeyField(row.Column(3), f[5]) && row.Column(13) == f[7] && sameKeyField(row.Column(14), f[6]);
    if (member && byDescription && (imageIsSeries || f[7] != "1")) member = sameKeyField(row.Column(12), f[8]);
    if (!member) continue;
    // A file that went with its medium is read from a copy that is there; a row with
    // neither loads nothing, also when another file now stands at its path.
    const bool there = TIndexRowReader::HasItsFile(row);
    lvSelectedList.push_back(row);
    if (!there) lvSelectedList.back().Column(IndexColumn::FileName).clear();
  }
}

void TNEWDATAFORM::SetAllMonitorLayouts(int32_t Code) {
  for (int m = 0; m < MonitorsInUse(); ++m) SetMonitorLayout(m, Code);
}

void TNEWDATAFORM::OpenTreeItem(TElTreeItem* Item) {
  if (!Item || !ListLoaded) return;
  // Opening it now would free the series under the running load: the load gives way,
  // and the study asked for last opens once it has.
  if (SeriesBusy) {
    FFrontWaiting = ItemKey(Item);
    if (!FFrontTimer) {
      FFrontTimer = new TTimer(this);
      FFrontTimer->SetInterval(100);
      FFrontTimer->OnTimer = [this](TObject*) {
        if (AbortFlag) FFrontWaiting = TBrowserKey();
        if (!AbortFlag && (FScanning || SeriesBusy)) return;
        FFrontTimer->SetEnabled(false);
        OpenWaitingStudy();
      };
    }
    FFrontTimer->SetEnabled(true);
    return;
  }
  if (!AutoLoadFromWP) {
    for (int m = 0; m < MonitorsInUse(); ++m)
      for (int k = 0; k < 4; ++k) {
        auto* viewport = dynamic_cast<ILoadViewport*>(ViewportTable[static_cast<size_t>(m * 4 + k)]);
        if (viewport && viewport->SeriesSlot() != 199) return;
      }
  }
  Item->Expand(true);
  if (TElTree* tree = Item->Owner()) {
    TElTreeItems* items = tree->Items();
    int i = Item->AbsoluteIndex() - 1;
    for (int steps = 0; i >= 0 && steps < kWalkBackSteps; --i, ++steps) {
      const std::string& key = ItemKeyText(items->Item(i));
      if (!IsStudyKey(key) && !IsSeriesKey(key)) break;
    }
    if (i >= 0) items->Item(i)->Expand(true);
  }
  openWithSeriesBusy(this, Item);
}

void TNEWDATAFORM::OpenWaitingStudy() {
  if (FFrontWaiting.empty() || AbortFlag) return;
  TBrowserKey key;
  std::swap(key, FFrontWaiting);
  const std::vector<TElTree*> trees = BrowserTrees();
  TElTreeItems* items = trees.empty() ? nullptr : trees.front()->Items();
  for (int i = 0; items && i < items->Count(); ++i) {
    const TBrowserKey* itemKey = ItemBrowserKey(items->Item(i));
    if (itemKey && itemKey->Patient == key.Patient && itemKey->Text == key.Text) return OpenTreeItem(items->Item(i));
  }
  // Its folder has gone meanwhile.
  Application->MessageBox("Die Studie des zuletzt angeklickten Links ist nicht mehr im Browser und wird nicht gezeigt.",
                          "xLumo - Err", MB_OK | MB_ICONWARNING);
}

void TNEWDATAFORM::OpenFirstStudy() {
  if (SeriesBusy) return;
  const std::vector<TElTree*> trees = BrowserTrees();
  const TIndexRow* only = OnlyStudyRow(lvAllList);
  TElTreeItem* study = only && !trees.empty() ? FindStudyItem(trees.front(), TBrowserRow(*only)) : nullptr;
  if (!study || !study->Parent()) return;
  study->Parent()->Expand(true);
  openWithSeriesBusy(this, study);
}

const TIndexRow* TNEWDATAFORM::OnlyStudyRow(const TIndexRowTable& Rows) const {
  const TIndexRow* only = nullptr;
  int32_t patient = 0;
  std::string study;
  for (const TIndexRow& row : Rows) {
    const TBrowserRow values(row);
    if (values.NoItem()) continue;
    const int32_t item = FindBrowserPatient(row);
    if (!only) {
      only = &row;
      patient = item;
      study = values.StudyPrefixLower();
    } else if (item != patient || values.StudyPrefixLower() != study) {
      return nullptr;
    }
  }
  return only;
}

void TNEWDATAFORM::SetBrowserPanelGauges(int32_t Percent, const std::string& Caption) {
  for (int m = 0; m < MonitorsInUse(); ++m) {
    TForm* panel = PanelFormTable[static_cast<size_t>(m)];
    auto* gauge = panel ? dynamic_cast<TwGauge*>(panel->FindComponent("GAU_COMPL")) : nullptr;
    if (!gauge) continue;
    gauge->SetPercent(Percent);
    gauge->SetCaption(Caption);
  }
}
