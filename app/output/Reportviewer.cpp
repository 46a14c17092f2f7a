/*
 * Shows the reports of the patients whose series are loaded, as a page with a header picture and a
 * border strip. Showing the form refiles changed reports, lays out the page, displays the first
 * match and, from two matches on, opens a selection list. MatchingReports supplies the matches
 * anew for each request, and its order gives the index that titles, list items and ShowReport
 * share. RTF files are loaded straight into the edit; other reports are parsed and merged into the
 * template Report.inf. That merging pumps messages, so FRendering keeps a second display from
 * starting meanwhile.
 */
#include "Reportviewer.h"

#include "Bdt.h"
#include "Folders.h"
#include "FormTables.h"
#include "Gdi.h"
#include "MessageBox.h"
#include "QVContentReport.h"
#include "QVLanguage.h"
#include "QVReportPatient.h"
#include "QVUtf8.h"
#include "Repsel.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TElTree.h"
#include "TImage.h"
#include "TIndexRowReader.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TPicture.h"
#include "TRxRichEdit.h"
#include "SysUtils.h"
#include "TStringList.h"

#include <QTextEdit>

#include <algorithm>
#include <exception>
#include <optional>

// Folder of the template and the header pictures; while it is empty, ProgramFile uses the
// program's own folder.
std::string TREPORT_FORM::DataFolder;

namespace {

const char* const ErrorCaption = "xLumo - Fehler";
const char* const InvalidReportText = "Ungültiger BDT Befund!";
const char* const InvalidTitle = "fehler: Kein BDT File";
const char* const NoReportText = "Keinen passenden Befund gefunden!";
constexpr int SelectionSlot = 10;

// A part of a text; past its end the part is shorter or empty.
std::string part(const std::string& Text, size_t Start, size_t Length) {
  // substr throws for a start beyond the end, and the date code below cuts at fixed positions of
  // texts of any length.
  return Start >= Text.size() ? std::string() : Text.substr(Start, Length);
}

// An integer number as the class library converts it: leading blanks, a sign, digits.
bool isInteger(const std::string& Text, int* Value = nullptr) {
  // " 12" and "-5" are accepted; an empty text, a lone sign, "12a" and "12 " are not. Value is
  // written only on success.
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  if (i == Text.size()) return false;
  long long v = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    v = v * 10 + (Text[i] - '0');
    // Tested after each digit, so v cannot overflow however long the text is. The limit applies
    // before the sign, so -2147483648 is refused too.
    if (v > 0x7FFFFFFF) return false;
  }
  if (Value) *Value = int(negative ? -v : v);
  return true;
}

// Changes single ASCII bytes and leaves the others, UTF-8 included, as they are. The length stays
// the same, so a position found in the lowered text is valid in the original.
std::string lowerAscii(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return Text;
}

// Sets a flag for the lifetime of the guard.
class TBusy {
public:
  explicit TBusy(bool& Flag) : FFlag(Flag) { FFlag = true; }
  // Sets false, not the earlier value: a second guard on the same flag would end the first one's
  // protection, so callers test the flag before creating one.
  ~TBusy() { FFlag = false; }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

private:
  bool& FFlag;
};

struct TFieldTag {
  const char* Open;
  const char* Close;
  int Mode;
};
// RenderTemplate depends on the shape of this table: the opening tags have 8 characters, the
// closing ones 9, and the entries at index 1 and 2 get date handling.
const TFieldTag FieldTags[] = {{"<insert>", "</insert>", 0},
                               {"<date_1>", "</date_1>", 0},
                               {"<indate>", "</indate>", 0},
                               {"<inline>", "</inline>", 2}};

}  // namespace

// Builds the controls, which the form owns. The bounds given here are starting values; LayoutPage
// replaces them for the header, the border and the edit when the form shows.
TREPORT_FORM::TREPORT_FORM(TComponent* AOwner) : TForm(AOwner) {
  Name = "REPORT_FORM";
  SetBorderStyle(bsNone);
  SetColor(clBlack);
  SetBounds(0, 0, 1000, 800);

  const auto panel = [this](TWinControl* Parent, const char* Name, TAlign Align) {
    TPanel* p = new TPanel(this);
    p->Name = Name;
    p->SetParent(Parent);
    p->SetBevelOuter(bvNone);
    p->SetColor(clBlack);
    p->SetCaption("");
    p->SetAlign(Align);
    return p;
  };
  PAN_REPORT = panel(this, "PAN_REPORT", alClient);
  PAN_CLIENT = panel(PAN_REPORT, "PAN_CLIENT", alClient);
  PAN_REP_TOP = panel(PAN_CLIENT, "PAN_REP_TOP", alTop);
  PAN_REP_TOP->SetHeight(10);
  PAN_REP_BOTTOM = panel(PAN_CLIENT, "PAN_REP_BOTTOM", alBottom);
  PAN_REP_BOTTOM->SetHeight(10);

  IMG_BORDER = new TImage(this);
  IMG_BORDER->Name = "IMG_BORDER";
  IMG_BORDER->SetParent(PAN_CLIENT);
  IMG_BORDER->SetStretch(true);
  IMG_BORDER->SetBounds(0, 10, 40, 780);
  // The border picture ships beside the header pictures; without it the strip stays black.
  const std::string border = ProgramFile("ReportBorder.bmp");
  if (CanOpenFile(border)) {
    // The border is decoration, so a damaged picture is passed over without a message.
    try {
      IMG_BORDER->Picture()->LoadFromFile(border);
    } catch (const std::exception&) {
    }
  }

  HeadImage = new TImage(this);
  HeadImage->Name = "HeadImage";
  HeadImage->SetParent(PAN_CLIENT);
  HeadImage->SetBounds(40, 10, 600, 156);

  REPORT_EDIT = new TRxRichEdit(this);
  REPORT_EDIT->Name = "REPORT_EDIT";
  REPORT_EDIT->SetParent(PAN_CLIENT);
  REPORT_EDIT->SetReadOnly(true);
  REPORT_EDIT->SetColor(clWhite);
  REPORT_EDIT->TextEdit()->setFrameShape(QFrame::NoFrame);
  REPORT_EDIT->SetBounds(40, 166, 600, 624);

  // Set after the controls exist, since both handlers work on them.
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  // A shown page follows the window's size; its header was reported, if missing, when
  // the window showed.
  OnResize = [this](TObject*) {
    if (Visible() && !FRendering) FitPage(false);
  };
}

TREPORT_FORM::~TREPORT_FORM() = default;

std::string TREPORT_FORM::ProgramFile(const std::string& Name) const {
  std::string folder = DataFolder.empty() ? GetExeFolder() : DataFolder;
  // The slash is added only where it is missing; an empty folder leaves the bare name, which is
  // relative to the working directory.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + Name;
}

void TREPORT_FORM::ShowReportError(const std::string& Text) {
  MessageBox(Handle(), Text, ErrorCaption, MB_OK | MB_ICONERROR);
}

// ---- the page ----------------------------------------------------------------------

void TREPORT_FORM::LayoutPage() {
  // The page keeps the proportions 1 : 1.3 with a header of a fifth of its height; the
  // factors are the single-precision values the layout was made with.
  const float inverse = 1.0f / 1.3f;
  const float ratio = 1.3f;
  const int w = Width();
  const int h = Height();
  const int b = IMG_BORDER->Width();
  // In a window of 1000 by 800 with a border of 40, p is 780, q 600 and k 156. The header then
  // lies at 220, 10 and the edit at 220, 166 with a height of 624.
  int p = std::max(0, h - 20);
  int q = int(p * double(inverse));
  // In a window too narrow for that page the width decides instead: at 500 by 800, q becomes 490
  // and p 636.
  if (w < q) {
    q = std::max(0, w - 10);
    p = int(q * double(ratio));
  }
  const int k = int(p * 0.2);
  // Shifted by half the border, so that border and page together are centred: in the example they
  // reach from 180 to 820 of 1000.
  const int left = int(w * 0.5) - int(q * 0.5) + int(b * 0.5);
  const int top = int(h * 0.5) - int(p * 0.5);
  REPORT_EDIT->SetBounds(left, top + k, q, p - k);
  HeadImage->SetBounds(left, top, q, k);
  IMG_BORDER->SetBounds(left - b, top, b, p);
}

// Needs the header's final size, so LayoutPage has to run first. An exception from loading goes to
// FitPage.
void TREPORT_FORM::LoadHeadImage() {
  const int w = HeadImage->Width();
  const int h = HeadImage->Height();
  TBitmap picture;
  // Loaded before the header's bitmap is touched, so a failure leaves the header's bitmap as it
  // was.
  picture.LoadFromFile(ProgramFile(w > 700 ? "ReportHead_b.bmp" : "ReportHead_s.bmp"));
  // The header's own bitmap follows the header's size.
  TBitmap* target = HeadImage->Picture()->Bitmap();
  target->SetPixelFormat(pf24bit);
  target->SetSize(w, h);
  TCanvas* canvas = HeadImage->Canvas();
  canvas->FillRect(TRect(0, 0, w, h));
  StretchBlt(canvas->Handle(), 0, 0, w, h, picture.Canvas()->Handle(), 0, 0, picture.Width(), picture.Height(),
             SRCCOPY);
  HeadImage->Invalidate();
}

// True if at least one line holds more than blanks. Line then receives the line at index 0, even
// if the text starts further down; on false it is left unchanged.
bool TREPORT_FORM::FirstReportLine(std::string& Line) const {
  const TStrings* lines = REPORT_EDIT->Lines();
  bool text = false;
  for (int i = 0; i < lines->Count() && !text; ++i) text = !Trim(lines->Get(i)).empty();
  if (!text) return false;
  Line = lines->Get(0);
  return true;
}

std::string TREPORT_FORM::PrintReport(const std::string& Title) { return REPORT_EDIT->Print(Title); }

// The layout is done before the header is loaded, so a missing header picture does not spoil the
// page.
void TREPORT_FORM::FitPage(bool SayWhy) {
  LayoutPage();
  try {
    LoadHeadImage();
  } catch (const std::exception& e) {
    if (SayWhy) ShowReportError(e.what());
  }
}

void TREPORT_FORM::FormShow(TObject*) {
  if (FRendering) return;
  // A report written over since it was filed goes to the patient it names now.
  if (NEWDATAFORM) TIndexRowReader::RefileChangedReports(NEWDATAFORM->lvBDTList, NEWDATAFORM->lvAllList);
  FitPage(true);
  ShowFirstReport();
  // Paints the first report before the selection list is laid over it.
  Application->ProcessMessages();
  const int count = CountReports();
  if (count >= 2) ShowSelection(count);
}

void TREPORT_FORM::ShowSelection(int Count) {
  // The list window is kept in the table and used again on later shows; only its items are
  // rebuilt.
  auto* select = dynamic_cast<TReportSelect*>(ControlTable[SelectionSlot]);
  if (!select) {
    select = new TReportSelect(this);
    ControlTable[SelectionSlot] = select;
  }
  select->SetParent(this);
  select->SetWidth(95);
  select->SetLeft(0);
  select->SetTop(0);
  select->Show();
  select->SetFocus();
  TElTreeItems* items = select->ReportList->Items();
  items->Clear();
  // All titles are collected first, because numbering one needs to know whether others equal it.
  std::vector<std::string> titles(size_t(std::max(Count, 0)));
  for (int i = 0; i < Count; ++i) ReportTitle(i, titles[size_t(i)]);
  // Every report has an item of its own: reports of one title are numbered in list order.
  for (size_t i = 0; i < titles.size(); ++i) {
    // "A", "B", "a" become "A (1)", "B", "a (2)": case does not count, and a title that occurs
    // once stays without a number.
    int same = 0, number = 0;
    for (size_t j = 0; j < titles.size(); ++j)
      if (sameTextNoCase(titles[j], titles[i])) {
        ++same;
        if (j <= i) ++number;
      }
    TElTreeItem* item = items->AddItem(nullptr);
    item->SetText(same > 1 ? titles[i] + " (" + std::to_string(number) + ")" : titles[i]);
    // The index in the order of MatchingReports, the same one that ReportTitle and ShowReport
    // take.
    item->Tag = int(i);
  }
  select->SetHeight(Count * 14 + 80);
  select->SetWidth(300);
  // Comes after the final width and height have been set.
  select->SetRoundedRegion();
}

// ---- the reports -------------------------------------------------------------------

std::vector<TREPORT_FORM::TMatchedReport> TREPORT_FORM::MatchingReports() const {
  // The entries point into the index list and the image store, so the result must be used before
  // either changes. The methods here ask again rather than keep it.
  std::vector<TMatchedReport> reports;
  if (!NEWDATAFORM) return reports;
  TImageStore& store = NEWDATAFORM->Store;
  struct TLoaded {
    const THeaderInfo* Header;
    std::string Name;
    std::string Id;
    std::string Study;
  };
  std::vector<TLoaded> loaded;
  for (int32_t slot = 0; slot < kStoreSlots; ++slot)
    if (store.IsSeriesSlotUsed(slot))
      if (const THeaderInfo* header = store.HeaderInfos(slot, 1)) {
        // The first image of a slot stands for its whole series. Without a record the study stays
        // empty, which cannot match below.
        const TImageRecord* record = store.ImageRecords(slot, 1);
        loaded.push_back({header, HeaderPatientName(*header), Trim(header->PatientID),
                          record ? Trim(record->StudyInstanceUid) : std::string()});
      }
  // A report goes with the series of the patient its index filed it under, and a report
  // filed with nobody with none, by the one rule of patients alone: a series of that
  // patient agrees with the Patient ID, the name and the birth date the filing gives, or,
  // of the study the report was filed with, with the name and Patient ID. A filing
  // without a Patient ID gives none: its empty ID is unknown, not an ID of its own. The
  // report file as it is now may refuse the filing: a BDT whose own fields name another
  // patient than the series goes not with it; one that spells the name otherwise does.
  for (const TIndexRow& row : NEWDATAFORM->lvBDTList) {
    const TFiledPatient& filed = row.Patient;
    if (!filed.Known) continue;
    std::optional<QVReportPatient> named;
    for (const TLoaded& series : loaded) {
      // An empty study in the filing matches no series, otherwise it would equal a series whose
      // study is unknown.
      const bool filedStudy = !filed.StudyUid.empty() && filed.StudyUid == series.Study;
      // For the filed study the birth date is left out on both sides, so differing dates do not
      // separate a report from its own study.
      const QVReportPatient patient(filed.Name, filedStudy ? std::string() : filed.BirthDate, filed.PatientId,
                                    !filedStudy && !filed.PatientId.empty());
      const QVReportPatient other(series.Name, filedStudy ? std::string() : series.Header->BirthDate, series.Id,
                                  !filedStudy);
      if (!patient.isSamePatient(other)) continue;
      // Read only once a series agrees, and then kept for the row's other series, so a row that
      // matches nobody costs no file access.
      if (!named) named = QVContentReport::patientOfFile(TQVString(row.Column(IndexColumn::FileName)));
      if (named->contradicts(QVReportPatient(series.Name, series.Header->BirthDate, series.Id, true))) continue;
      reports.push_back({&row, series.Header});
      // The first agreeing series in slot order supplies the header, so a patient with several
      // loaded series does not get the report listed twice.
      break;
    }
  }
  return reports;
}

bool TREPORT_FORM::IsRtf(const TMatchedReport& Report) {
  return QVContentReport::isRtf(TQVString(Report.Row->Column(IndexColumn::FileName)));
}

int TREPORT_FORM::CountReports() { return int(MatchingReports().size()); }

// Name from the series' header, date from the report: the index row supplies it for RTF, the
// parsed file for BDT. An index out of range leaves the title empty.
void TREPORT_FORM::ReportTitle(int I, std::string& Title) {
  Title.clear();
  const std::vector<TMatchedReport> reports = MatchingReports();
  if (I < 0 || I >= int(reports.size())) return;
  const TMatchedReport& report = reports[size_t(I)];
  const std::string name = std::string(report.Header->LastName) + " " + report.Header->FirstName + " ";
  if (IsRtf(report)) {
    Title = name + report.Row->Column(IndexColumn::StudyDate);
    return;
  }
  TBDTParser parser(report.Row->Column(IndexColumn::FileName));
  Title = parser.IsValid() ? name + ReportDate(&parser) : InvalidTitle;
}

void TREPORT_FORM::ShowFirstReport() {
  if (FRendering) return;
  REPORT_EDIT->Clear();
  const std::vector<TMatchedReport> reports = MatchingReports();
  ShowMatchedReport(reports.empty() ? nullptr : &reports.front());
}

// An empty index list leaves the page as it is; with a filled list, an index that fits no report
// shows the text that none was found.
void TREPORT_FORM::ShowReport(int I) {
  if (FRendering || !NEWDATAFORM || NEWDATAFORM->lvBDTList.empty()) return;
  REPORT_EDIT->Clear();
  const std::vector<TMatchedReport> reports = MatchingReports();
  ShowMatchedReport(I >= 0 && I < int(reports.size()) ? &reports[size_t(I)] : nullptr);
}

// Expects a cleared edit. Null stands for no match and is answered with a line on the page, not
// with a box.
void TREPORT_FORM::ShowMatchedReport(const TMatchedReport* Report) {
  if (!Report) {
    REPORT_EDIT->Lines()->Add(LanguageText(262, NoReportText));
    return;
  }
  const std::string& path = Report->Row->Column(IndexColumn::FileName);
  if (IsRtf(*Report)) {
    try {
      REPORT_EDIT->Lines()->LoadFromFile(path);
    } catch (const std::exception& e) {
      // Loading may have put part of the text on the page before it failed.
      REPORT_EDIT->Clear();
      ShowReportError(e.what());
    }
    return;
  }
  // Rendering pumps messages, and a click in the selection list could otherwise start another
  // report in the same edit.
  TBusy busy(FRendering);
  TBDTParser parser(path);
  if (!parser.IsValid()) {
    // Tried again to tell the two cases apart: a negative result means the file cannot be opened,
    // which gets a box; otherwise just the line about an invalid report appears.
    if (parser.LoadFile(path) < 0) ShowReportError("Cannot open file \"" + path + "\"");
    REPORT_EDIT->Lines()->Add(InvalidReportText);
    return;
  }
  try {
    RenderTemplate(&parser, REPORT_EDIT);
  } catch (const std::exception& e) {
    // Lines rendered before the exception are removed, so a partial report is not taken for a
    // whole one.
    REPORT_EDIT->Clear();
    REPORT_EDIT->Lines()->Add(InvalidReportText);
    ShowReportError(e.what());
  }
}

// ---- the template ------------------------------------------------------------------

void TREPORT_FORM::RenderTemplate(TBDTParser* Parser, TRxRichEdit* Edit) {
  const std::string path = ProgramFile("Report.inf");
  if (!CanOpenFile(path)) {
    ShowReportError(path + " not Found!!!");
    return;
  }
  TStringList lines;
  lines.LoadFromFile(path);
  // Declared outside the loop over the lines, so a style opened in one template line holds until
  // its closing tag, even lines later.
  bool bold = false, italic = false, underline = false, strikeOut = false;
  struct TStyleTag {
    const char* Tag;
    bool* Switch;
    bool On;
  };
  const TStyleTag styleTags[] = {{"<b>", &bold, true},       {"</b>", &bold, false},
                                 {"<i>", &italic, true},     {"</i>", &italic, false},
                                 {"<u>", &underline, true},  {"</u>", &underline, false},
                                 {"<s>", &strikeOut, true},  {"</s>", &strikeOut, false}};
  // Compares with the lowered copy, so tags match in either case, while text and ids are taken
  // from the original line. Pos must not exceed the length, or compare throws; the loops keep to
  // that.
  const auto at = [](const std::string& Lower, size_t Pos, const char* Tag) {
    return Lower.compare(Pos, std::char_traits<char>::length(Tag), Tag) == 0;
  };
  for (int n = 0; n < lines.Count(); ++n) {
    const std::string line = lines[n];
    const std::string lower = lowerAscii(line);
    const size_t size = line.size();
    std::string out;
    size_t i = 0;
    while (i < size) {
      if (line[i] != '<') {
        out += line[i++];
        continue;
      }
      if (at(lower, i, "<img>")) {
        // The last closing tag ends the picture; the character after it is skipped.
        size_t end = std::string::npos;
        for (size_t j = i + 6; j + 6 <= size; ++j)
          if (at(lower, j, "</img>")) {
            InsertImage(line.substr(i + 5, j - i - 5), Edit);
            end = j;
          }
        // Without a closing tag only the "<" is dropped and the rest appears as text.
        i = end == std::string::npos ? i + 1 : end + 7;
        continue;
      }
      if (at(lower, i, "<line>")) {
        out += '\n';
        i += 7;  // the character after the tag is skipped
        continue;
      }
      bool matched = false;
      for (const TStyleTag& style : styleTags)
        if (at(lower, i, style.Tag)) {
          *style.Switch = style.On;
          SetTextStyle(Edit, bold, strikeOut, underline, italic);
          i += std::char_traits<char>::length(style.Tag);
          matched = true;
          break;
        }
      if (matched) continue;
      for (const TFieldTag& field : FieldTags) {
        if (!at(lower, i, field.Open)) continue;
        matched = true;
        // The id starts at the second character after the tag.
        size_t close = std::string::npos;
        for (size_t j = i + 9; j + 9 <= size && close == std::string::npos; ++j)
          if (at(lower, j, field.Close)) close = j;
        if (close == std::string::npos) {
          // The unclosed tag loses its "<" here. As matched is already set, the line after the
          // loop does not skip a second character.
          ++i;
          break;
        }
        int id = -1;
        // Exactly four characters are read. With an insert tag at position 0, a blank and 3101,
        // the id stands at 9 to 12, the closing tag at 13, and reading goes on at 22. A three
        // digit id without padding would take in the "<" and become -1.
        if (!isInteger(part(line, i + 9, 4), &id)) id = -1;
        std::string text;
        int count = 0;
        Parser->GetField(id, text, field.Mode, count);
        // Comparing the pointers is enough, because field refers to an entry of this same table.
        if (field.Open == FieldTags[1].Open) {
          // A date written with points reads as one written without.
          const std::string digits = TBDTParser::DateDigits(text);
          if (!digits.empty()) text = digits;
          // "31122020" becomes "31.12.2020".
          text = part(text, 0, 2) + "." + part(text, 2, 2) + "." + part(text, 4, 4);
        } else if (field.Open == FieldTags[2].Open) {
          text = FindDate(text);
        }
        out += text;
        i = close + 9;
        break;
      }
      if (!matched) ++i;  // an unknown tag loses its "<"
    }
    // A template line that yields no text, such as one holding only style tags, adds no empty line
    // to the page.
    if (!out.empty()) {
      Edit->Lines()->Add(out);
      Application->ProcessMessages();
    }
  }
}

// Sets the complete style, so a flag that is false switches that style off. Mind the order of the
// flags: four bools in another order would compile as well.
void TREPORT_FORM::SetTextStyle(TRxRichEdit* Edit, bool Bold, bool StrikeOut, bool Underline, bool Italic) {
  TFontStyles style;
  if (Bold) style << fsBold;
  if (Italic) style << fsItalic;
  if (Underline) style << fsUnderline;
  if (StrikeOut) style << fsStrikeOut;
  Edit->SelAttributes()->SetStyle(style);
}

int TREPORT_FORM::InsertImage(const std::string&, TRxRichEdit*) { return 1; }

std::string TREPORT_FORM::FindDate(const std::string& Text) {
  // The first "DD.MM.YY" with or without the century ends the scan.
  for (size_t k = 2; k + 3 < Text.size(); ++k) {
    if (Text[k] != '.' || Text[k + 3] != '.') continue;
    if (!isInteger(part(Text, k - 2, 2)) || !isInteger(part(Text, k + 1, 2)) || !isInteger(part(Text, k + 4, 2)))
      continue;
    return part(Text, k - 2, isInteger(part(Text, k + 4, 4)) ? 10 : 8);
  }
  return "unbekannt";
}

// Uses the first date in the text of field 6320, read in the same mode as the inline tag; without
// a date the result is "unbekannt".
std::string TREPORT_FORM::ReportDate(TBDTParser* Parser) {
  std::string text;
  int count = 0;
  Parser->GetField(6320, text, 2, count);
  return FindDate(text);
}

std::string TREPORT_FORM::ShortDate(const std::string& Date) { return QVReportPatient::shortDate(Date); }
