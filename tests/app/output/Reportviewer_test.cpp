#include "Reportviewer.h"

#include "Bdt.h"
#include "CoreFlags.h"
#include "DicomFiles.h"
#include "FormTables.h"
#include "Repsel.h"
#include "RunProgram.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TElTree.h"
#include "TImage.h"
#include "TIndexRowReader.h"
#include "TNEWDATAFORM.h"
#include "TPicture.h"
#include "TRxRichEdit.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// Rectangles print as left, top, right, bottom.
static void PrintTo(const TRect& r, std::ostream* os) {
  *os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

namespace {

// A BDT line: three-digit length (with CR LF), field id, content.
std::string bdtLine(const std::string& Id, const std::string& Content) {
  char length[4];
  std::snprintf(length, sizeof length, "%03d", int(Content.size() + 9));
  return length + Id + Content + "\r\n";
}

std::string bdt(const std::vector<std::pair<std::string, std::string>>& Fields) {
  std::string out;
  for (const auto& f : Fields) out += bdtLine(f.first, f.second);
  return out;
}

void writeBitmap(const std::string& Path, int Width, int Height, TColor Colour) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(Width, Height);
  b.Canvas()->Brush->SetColor(Colour);
  b.Canvas()->FillRect(TRect(0, 0, Width, Height));
  b.SaveToFile(Path);
}

std::string plainText(TRxRichEdit* Edit) { return Edit->TextEdit()->toPlainText().toStdString(); }

QRgb rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

constexpr TColor SmallHead = clRed;
constexpr TColor BigHead = clBlue;
constexpr TColor Border = clLime;

// A program folder with Report.inf and the pictures, a core with a store, and a report
// window. Message boxes are recorded.
class ReportWindow : public testing::Test {
protected:
  void SetUp() override {
    TREPORT_FORM::DataFolder = folder.path();
    writeBitmap(folder / "ReportHead_s.bmp", 300, 78, SmallHead);
    writeBitmap(folder / "ReportHead_b.bmp", 800, 200, BigHead);
    writeBitmap(folder / "ReportBorder.bmp", 40, 100, Border);
    writeTemplate("Patient: <insert> 3101</insert>\r\nBefund: <inline> 6220</inline>\r\n");
    data = std::make_unique<TNEWDATAFORM>(nullptr);
    NEWDATAFORM = data.get();
    ASSERT_EQ(data->Store.AllocStore(), 0);
    form = new TREPORT_FORM(nullptr);
  }
  void TearDown() override {
    delete form;
    delete ControlTable[10];
    NEWDATAFORM = nullptr;
    data.reset();
    TREPORT_FORM::DataFolder.clear();
    // A test that closes the main window leaves the program ending: boxes held.
    AbortFlag = false;
  }
  void writeTemplate(const std::string& Text) { folder.write("Report.inf", Text); }
  // A loaded series of one image with that patient.
  void load(int Slot, const char* Name, const char* Last, const char* First, const char* Birth) {
    ASSERT_EQ(data->Store.AllocImageRecords(Slot, 1), 1);
    THeaderInfo* h = data->Store.HeaderInfos(Slot, 1);
    ASSERT_NE(h, nullptr);
    std::strcpy(h->PatientName, Name);
    std::strcpy(h->LastName, Last);
    std::strcpy(h->FirstName, First);
    std::strcpy(h->BirthDate, Birth);
  }
  // A report row as an index lists it, filed as the index files it in a folder whose
  // images are those of the loaded series.
  void row(const std::string& Caption, const std::string& Birth, const std::string& Path,
           const std::string& Date = "") {
    TIndexRowTable reports(1);
    TIndexRow& r = reports[0];
    r.Caption = Caption;
    r.Column(IndexColumn::BirthDate) = Birth;
    r.Column(IndexColumn::FileName) = Path;
    r.Column(IndexColumn::StudyDate) = Date;
    TIndexRowTable images;
    for (int32_t slot = 0; slot < kStoreSlots; ++slot)
      if (data->Store.IsSeriesSlotUsed(slot)) images.push_back(imageRow(*data->Store.HeaderInfos(slot, 1)));
    TIndexRowReader::FileReports(reports, images.begin(), images.end());
    data->lvBDTList.push_back(r);
  }
  // The image row of a header, as content.xml lists it.
  static TIndexRow imageRow(const THeaderInfo& h) {
    TIndexRow image;
    image.Caption = *h.PatientName ? std::string(h.PatientName) : std::string(h.LastName) + "^" + h.FirstName;
    image.Column(IndexColumn::BirthDate) = h.BirthDate;
    image.Column(IndexColumn::PatientId) = h.PatientID;
    return image;
  }
  // A valid BDT report of that date and text, naming its patient (code page 1252).
  std::string report(const std::string& Name, const std::string& Date, const std::string& Text,
                     const std::string& Last = "Muster", const std::string& First = "Max") {
    folder.write(Name, bdt({{"8000", "6200"}, {"3101", Last}, {"3102", First}, {"6320", "vom " + Date},
                            {"6220", Text}}));
    return folder / Name;
  }
  std::string rtf(const std::string& Name, const std::string& Text) {
    folder.write(Name, "{\\rtf1\\ansi " + Text + "\\par}");
    return folder / Name;
  }
  // The store's files parsed by the real rendering library; the test ends with Close.
  void bindRenderLibrary() {
    // Kept loaded, so that the leak check can still name the library's frames.
    static const HMODULE keepLoaded = LoadLibrary(XLUMO_BIN_DIR "/CalyxorV.so");
    ASSERT_NE(keepLoaded, nullptr);
    ASSERT_TRUE(data->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"));
    ASSERT_GT(data->RenderLib.BindEntries(), 0);
    data->RenderLib.WireStore(data->Store);
  }
  TReportSelect* selection() const { return dynamic_cast<TReportSelect*>(ControlTable[10]); }

  TempFolder folder;
  ScriptedMessageBoxes boxes;
  std::unique_ptr<TNEWDATAFORM> data;
  TREPORT_FORM* form = nullptr;
};

// ---- the template ------------------------------------------------------------------

struct TemplateCase {
  const char* Name;
  const char* Line;
  const char* Expected;
};
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.Name; }

class TemplateLine : public ReportWindow, public testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplateLine, RendersAsTheTagsSay) {
  writeTemplate(std::string(GetParam().Line) + "\r\n");
  folder.write("r.bdt", bdt({{"8000", "6200"},
                             {"3101", "Mustermann"},
                             {"3103", "24121999"},
                             {"3104", "24.11.1958"},
                             {"6320", "Befund vom 03.01.2001"},
                             {"6321", "am 03.01.01 um 10 Uhr"},
                             {"6322", "am 3.1.2001"}}));
  TBDTParser parser(folder / "r.bdt");
  form->RenderTemplate(&parser, form->REPORT_EDIT);
  EXPECT_EQ(plainText(form->REPORT_EDIT), GetParam().Expected);
  EXPECT_TRUE(boxes.boxes.empty());
}

const TemplateCase TemplateCases[] = {
    {"InsertWithBlank", "Name: <insert> 3101</insert>", "Name: Mustermann"},
    {"InsertWithoutBlank", "Name: <insert>3101</insert>", "Name: "},
    {"UpperCaseTags", "<B>fett</B> <INSERT> 3101</INSERT>", "fett Mustermann"},
    {"UnknownTagLosesItsBracket", "<foo>bar", "foo>bar"},
    {"LineFeedDropsTheNextCharacter", "A<line>BC", "A\nC"},
    {"Date1", "<date_1> 3103</date_1>", "24.12.1999"},
    {"Date1OfMissingField", "<date_1> 4711</date_1>", ".."},
    // Fault: shown as "24..1.1.19".
    {"Date1WithPoints", "<date_1> 3104</date_1>", "24.11.1958"},
    {"InDateLong", "<indate> 6320</indate>", "03.01.2001"},
    {"InDateShort", "<indate> 6321</indate>", "03.01.01"},
    {"InDateSingleDigits", "<indate> 6322</indate>", "unbekannt"},
    {"NoClosingTag", "<insert> 3101", "insert> 3101"},
    {"ImageConsumedWithNextCharacter", "a<img>x.bmp</img>Zb", "ab"},
    {"IdNotANumber", "<insert> abcd</insert>!", "!"},
};
INSTANTIATE_TEST_SUITE_P(Report, TemplateLine, testing::ValuesIn(TemplateCases),
                         [](const testing::TestParamInfo<TemplateCase>& i) { return i.param.Name; });

QTextCharFormat formatOfParagraph(TRxRichEdit* Edit, int Index) {
  QTextBlock block = Edit->TextEdit()->document()->findBlockByNumber(Index);
  QTextCursor c(block);
  c.movePosition(QTextCursor::NextCharacter);
  return c.charFormat();
}

TEST_F(ReportWindow, StylesAreLineGranularAndStyleOnlyLinesAddNoParagraph) {
  // The style in force at a line's end applies to its text.
  writeTemplate("<b>\r\n<s>\r\nEins</s>\r\nZwei<i>\r\n</b></i>Drei\r\n");
  TBDTParser parser(report("r.bdt", "01.01.2000", "x"));
  form->RenderTemplate(&parser, form->REPORT_EDIT);
  ASSERT_EQ(plainText(form->REPORT_EDIT), "Eins\nZwei\nDrei");
  const QTextCharFormat one = formatOfParagraph(form->REPORT_EDIT, 0);
  EXPECT_EQ(one.fontWeight(), QFont::Bold);
  EXPECT_FALSE(one.fontStrikeOut());
  const QTextCharFormat two = formatOfParagraph(form->REPORT_EDIT, 1);
  EXPECT_EQ(two.fontWeight(), QFont::Bold);
  EXPECT_TRUE(two.fontItalic());
  const QTextCharFormat three = formatOfParagraph(form->REPORT_EDIT, 2);
  EXPECT_NE(three.fontWeight(), QFont::Bold);
  EXPECT_FALSE(three.fontItalic());
}

TEST_F(ReportWindow, BoldThenStrikeOutSetsBoth) {
  writeTemplate("<b><s>Text\r\n");
  TBDTParser parser(report("r.bdt", "01.01.2000", "x"));
  form->RenderTemplate(&parser, form->REPORT_EDIT);
  const QTextCharFormat f = formatOfParagraph(form->REPORT_EDIT, 0);
  EXPECT_EQ(f.fontWeight(), QFont::Bold);
  EXPECT_TRUE(f.fontStrikeOut());
  EXPECT_FALSE(f.fontUnderline());
}

TEST_F(ReportWindow, MissingTemplateNamesItsPathAndLeavesThePageEmpty) {
  std::remove((folder / "Report.inf").c_str());
  TBDTParser parser(report("r.bdt", "01.01.2000", "x"));
  form->RenderTemplate(&parser, form->REPORT_EDIT);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, folder / "Report.inf" + " not Found!!!");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Fehler");
  EXPECT_EQ(boxes.boxes[0].type & MB_ICONERROR, UINT(MB_ICONERROR));
  EXPECT_EQ(plainText(form->REPORT_EDIT), "");
}

struct DateCase {
  const char* Name;
  const char* Text;
  const char* Expected;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.Name; }
class FindDate : public testing::TestWithParam<DateCase> {};
TEST_P(FindDate, FirstDateOrUnbekannt) { EXPECT_EQ(TREPORT_FORM::FindDate(GetParam().Text), GetParam().Expected); }
const DateCase DateCases[] = {
    {"Long", "Befund vom 03.01.2001.", "03.01.2001"},
    {"ShortEndsTheScan", "05.06.07 und 01.02.2003", "05.06.07"},
    {"ShortAtTheEnd", "am 03.01.01", "03.01.01"},
    {"SingleDigits", "3.1.2001", "unbekannt"},
    {"DayBeforeTheText", ".12.1999", "unbekannt"},
    {"YearPastTheEnd", "x 12.12.", "unbekannt"},
    {"Empty", "", "unbekannt"},
};
INSTANTIATE_TEST_SUITE_P(Report, FindDate, testing::ValuesIn(DateCases),
                         [](const testing::TestParamInfo<DateCase>& i) { return i.param.Name; });

TEST(ReportShortDate, DayMonthAndYearWithoutSeparators) {
  EXPECT_EQ(TREPORT_FORM::ShortDate("24.12.1999"), "241299");
  EXPECT_EQ(TREPORT_FORM::ShortDate("24.1"), "241");
  EXPECT_EQ(TREPORT_FORM::ShortDate(""), "");
}

// ---- the page ----------------------------------------------------------------------

struct LayoutCase {
  const char* Name;
  int Width, Height;
  TRect Edit, Head, Border;  // left, top, right, bottom
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.Name; }
class PageLayout : public ReportWindow, public testing::WithParamInterface<LayoutCase> {};

TRect bounds(TControl* c) { return TRect(c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()); }

TEST_P(PageLayout, FollowsTheProportions) {
  const LayoutCase& c = GetParam();
  form->SetBounds(0, 0, c.Width, c.Height);
  form->FormShow(nullptr);
  EXPECT_EQ(bounds(form->REPORT_EDIT), c.Edit);
  EXPECT_EQ(bounds(form->HeadImage), c.Head);
  EXPECT_EQ(bounds(form->IMG_BORDER), c.Border);
}
const LayoutCase LayoutCases[] = {
    {"Wide", 1000, 800, TRect(220, 166, 820, 790), TRect(220, 10, 820, 166), TRect(180, 10, 220, 790)},
    // Q = 390, P = 506, K = 101: top = 400 - 253.
    {"Narrow", 400, 800, TRect(25, 248, 415, 653), TRect(25, 147, 415, 248), TRect(-15, 147, 25, 653)},
    {"TooLow", 500, 12, TRect(270, 6, 270, 6), TRect(270, 6, 270, 6), TRect(230, 6, 270, 6)},
};
INSTANTIATE_TEST_SUITE_P(Report, PageLayout, testing::ValuesIn(LayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& i) { return i.param.Name; });

TEST_F(ReportWindow, HeaderPictureBySizeOfTheHeader) {
  for (int width : {700, 701}) {
    form->HeadImage->SetBounds(0, 0, width, 100);
    form->LoadHeadImage();
    TBitmap* b = form->HeadImage->Picture()->Bitmap();
    ASSERT_EQ(b->Width(), width);
    EXPECT_EQ(b->Canvas()->Pixel(width - 1, 99), width > 700 ? BigHead : SmallHead) << width;
  }
}

// ---- the reports -------------------------------------------------------------------

TEST_F(ReportWindow, RowsMatchByEitherNameFormAndEitherBirthDateCaseBlind) {
  load(0, "Müller^Jürgen", "Müller", "Jürgen", "24.12.1999");
  load(2, "Other^Anna", "Other", "Anna", "01.01.1950");
  row("MÜLLER^JÜRGEN", "24.12.1999", report("a.bdt", "01.02.2003", "Erster", "M\xFCller", "J\xFCrgen"));
  row("Nobody", "24.12.1999", report("n.bdt", "01.02.2003", "Fremd"));
  row("müller jürgen", "241299", rtf("b.rtf", "Zweiter"), "05.06.2007");
  row("Other Anna", "01.01.1950", report("c.bdt", "07.08.2009", "Dritter", "Other", "Anna"));
  row("Müller^Jürgen", "01.01.2000", report("d.bdt", "01.02.2003", "Anderes Datum"));
  EXPECT_EQ(form->CountReports(), 3);
  std::string title;
  form->ReportTitle(0, title);
  EXPECT_EQ(title, "Müller Jürgen 01.02.2003");
  form->ReportTitle(1, title);
  EXPECT_EQ(title, "Müller Jürgen 05.06.2007");
  form->ReportTitle(2, title);
  EXPECT_EQ(title, "Other Anna 07.08.2009");
  form->ReportTitle(3, title);
  EXPECT_EQ(title, "");
  // The "^" row is the first report: it is shown first.
  form->ShowFirstReport();
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Patient: Mueller\nBefund: Erster\n\n");
  form->ShowReport(1);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Zweiter");
}

// Fault: a report was offered only with images of its exact name and birth date; then
// also with the images of another patient whose first two name words it shared. It is
// offered with the patient it names, and never with another one.
TEST_F(ReportWindow, AReportIsOfferedWithThePatientItNames) {
  load(0, "Meier^Hans", "Meier", "Hans", "");
  load(1, "MUELLER^JUERGEN", "MUELLER", "JUERGEN", "24.11.1958");
  load(3, "Meier^Hans", "Meier", "Hans", "24.11.1958");
  load(4, "Meier^Anna", "Meier", "Anna", "02.02.1962");
  // Without the whole name the header's family and given name count.
  load(5, "", "van der Meer", "Anna", "01.01.1960");
  load(6, "De Luca^Mario", "De Luca", "Mario", "");
  load(7, "De Luca^Anna", "De Luca", "Anna", "");
  row("Meier^Hans", "", rtf("filed.rtf", "Meier abgelegt"), "01.01.2001");
  row("Müller Jürgen", "24.11.1958", rtf("own.rtf", "Mueller eigen"), "02.02.2002");
  row("Meier", "", rtf("surname.rtf", "Nur Nachname"), "03.03.2003");
  row("Meier Anna", "020262", rtf("anna.rtf", "Anna kurz"), "04.04.2004");
  row("Schulz Anna", "", rtf("other.rtf", "Fremd"), "05.05.2005");
  row("Müller Jürgen", "01.01.1960", rtf("born.rtf", "Anderes Datum"), "06.06.2006");
  // Reports the content index filed with nobody, as it keeps them.
  row("Schulz^Karl", "", rtf("k1.rtf", "Schulz"), "01.01.2020");
  row("Schulz^Karl", "24.11.1958", rtf("k2.rtf", "Schulz"), "02.01.2020");
  row("Meier^Anna", "15.06.1990", rtf("a1.rtf", "Anna"), "20.03.2024");
  row("van der Berg^Jan", "01.01.1950", rtf("jan.rtf", "Jan"), "03.01.2020");
  // An older index's name without "^" cannot be split: its words count.
  row("van der Meer Anna", "", rtf("old.rtf", "Alt"), "04.01.2020");
  row("De Luca^Anna", "", rtf("luca.rtf", "Luca"), "05.01.2020");
  row("VAN DER  MEER^ANNA", "01.01.1960", rtf("meer.rtf", "Meer"), "06.01.2020");
  const char* const titles[] = {"Meier Hans 01.01.2001",       "MUELLER JUERGEN 02.02.2002", "Meier Anna 04.04.2004",
                                "van der Meer Anna 04.01.2020", "De Luca Anna 05.01.2020",
                                "van der Meer Anna 06.01.2020"};
  ASSERT_EQ(form->CountReports(), 6);
  for (int i = 0; i < 6; ++i) {
    std::string title;
    form->ReportTitle(i, title);
    EXPECT_EQ(title, titles[i]);
  }
}

// A patient of a folder as its index lists the images: name, birth date, Patient ID,
// Study UID.
struct IndexPatient {
  const char* name;
  const char* birth;
  const char* id;
  const char* study;
};
struct FiledCase {
  const char* name;
  std::vector<IndexPatient> folder;  // the patients of the report's folder
  IndexPatient report;               // the report row as the index lists it
  IndexPatient loaded;               // the series loaded
  bool offered;
};
void PrintTo(const FiledCase& c, std::ostream* os) { *os << c.name; }
class FiledReport : public ReportWindow, public testing::WithParamInterface<FiledCase> {};

// Fault: the window decided among the loaded series only. A report that the index filed
// with nobody, as two Anna Schmidts of its folder agree with it, was offered with the
// one loaded alone; the Patient ID and Study UID of a filed row did not count.
TEST_P(FiledReport, IsOfferedWithThePatientTheIndexFiledItUnderOnly) {
  const FiledCase& c = GetParam();
  TIndexRowTable images, reports(1);
  for (const IndexPatient& p : c.folder) {
    TIndexRow image;
    image.Caption = p.name;
    image.Column(IndexColumn::BirthDate) = p.birth;
    image.Column(IndexColumn::PatientId) = p.id;
    images.push_back(image);
  }
  TIndexRow& report = reports[0];
  report.Caption = c.report.name;
  report.Column(IndexColumn::BirthDate) = c.report.birth;
  report.Column(IndexColumn::PatientId) = c.report.id;
  report.Patient.StudyUid = c.report.study;
  report.Column(IndexColumn::FileName) = rtf("r.rtf", "Befund");
  report.Column(IndexColumn::StudyDate) = "01.02.2003";
  TIndexRowReader::FileReports(reports, images.begin(), images.end());
  data->lvBDTList = reports;

  load(0, c.loaded.name, "Schmidt", "Anna", c.loaded.birth);
  std::strcpy(data->Store.HeaderInfos(0, 1)->PatientID, c.loaded.id);
  data->Store.ImageRecords(0, 1)->StudyInstanceUid = c.loaded.study;
  EXPECT_EQ(form->CountReports(), c.offered ? 1 : 0);
  form->ShowFirstReport();
  EXPECT_EQ(plainText(form->REPORT_EDIT), c.offered ? "Befund" : "Keinen passenden Befund gefunden!");
}

const IndexPatient AnnaUnborn{"Schmidt^Anna", "", "P1", "1.1"};
const IndexPatient Anna1960{"Schmidt^Anna", "01.01.1960", "P2", "1.2"};
const IndexPatient Anna1960OtherId{"Schmidt^Anna", "01.01.1960", "P3", "1.3"};
// As the index keeps a report filed with nobody: its own name and birth date.
const IndexPatient Report1975{"Schmidt^Anna", "20.05.1975", "", ""};
const IndexPatient TwinMaria{"Schmidt^Anna Maria", "01.01.1970", "A-1", "2.1"};
const IndexPatient TwinLena{"Schmidt^Anna Lena", "01.01.1970", "A-2", "2.2"};
const IndexPatient ReportMaria{"Schmidt, Anna Maria", "01.01.1970", "", ""};
const IndexPatient AnnaXL{"Schmidt^Anna", "01.01.1960", "XL-0815", "1.4"};
const IndexPatient AnnaZeros{"Schmidt^Anna", "01.01.1960", "0012345", "1.5"};
const IndexPatient Anna12345{"Schmidt^Anna", "01.01.1960", "12345", "1.6"};

const FiledCase FiledCases[] = {
    {"filed_with_nobody_not_with_the_one_without_birth_date", {AnnaUnborn, Anna1960}, Report1975, AnnaUnborn, false},
    {"filed_with_nobody_not_with_the_one_of_1960", {AnnaUnborn, Anna1960}, Report1975, Anna1960, false},
    {"read_anew_goes_to_the_only_agreeing_patient", {AnnaUnborn}, Report1975, AnnaUnborn, true},
    {"filed_under_1960_not_with_the_one_without_birth_date", {AnnaUnborn, Anna1960}, Anna1960, AnnaUnborn, false},
    {"filed_under_1960_with_her", {AnnaUnborn, Anna1960}, Anna1960, Anna1960, true},
    {"filed_under_an_id_not_with_a_namesake_of_another_id", {Anna1960, Anna1960OtherId}, Anna1960, Anna1960OtherId,
     false},
    // The index filed it with its study, and wrote the name in its own way.
    {"filed_with_a_study_of_the_series", {Anna1960}, {"SCHMIDT^ANNA MARIA", "", "P2", "1.2"}, Anna1960, true},
    {"filed_with_another_study_needs_the_birth_date", {Anna1960}, {"SCHMIDT^ANNA MARIA", "", "P2", "1.9"}, Anna1960,
     false},
    // Fault: a twin's report (one family name and birth date) was filed under the twin
    // the folder listed first, and shown with her.
    {"twin_filed_under_herself", {TwinLena, TwinMaria}, ReportMaria, TwinMaria, true},
    {"twin_not_with_her_sister", {TwinLena, TwinMaria}, ReportMaria, TwinLena, false},
    {"twin_first_in_the_folder", {TwinMaria, TwinLena}, ReportMaria, TwinMaria, true},
    {"twins_first_given_name_alone_with_neither", {TwinMaria, TwinLena}, {"Schmidt^Anna", "01.01.1970", "", ""},
     TwinMaria, false},
    // Fault: the window compared Patient IDs as exact texts before the rule: a report
    // filed under "p2" was not offered with the series of "P2".
    {"id_in_small_letters", {Anna1960}, {"Schmidt^Anna", "01.01.1960", "p2", ""}, Anna1960, true},
    {"id_in_small_letters_with_its_study", {Anna1960}, {"Schmidt^Anna", "01.01.1960", "p2", "1.2"}, Anna1960, true},
    {"id_with_blanks", {Anna1960}, {"Schmidt^Anna", "01.01.1960", " P2 ", ""}, Anna1960, true},
    {"id_of_other_punctuation", {AnnaXL}, {"Schmidt^Anna", "01.01.1960", "xl.0815", ""}, AnnaXL, true},
    {"id_without_its_leading_zeros", {AnnaZeros}, {"Schmidt^Anna", "01.01.1960", "12345", ""}, AnnaZeros, true},
    {"id_with_leading_zeros", {Anna12345}, {"Schmidt^Anna", "01.01.1960", "0012345", ""}, Anna12345, true},
    {"another_id", {Anna1960}, {"Schmidt^Anna", "01.01.1960", "P9", ""}, Anna1960, false},
    {"another_number", {Anna12345}, {"Schmidt^Anna", "01.01.1960", "0012346", ""}, Anna12345, false},
    // Filed by study without a Patient ID: judged by what the filing gives.
    {"no_id_with_a_series_of_its_study", {Anna1960}, {"Schmidt^Anna", "", "", "1.2"}, Anna1960, true},
    {"no_id_with_another_study_by_name_and_birth_date", {Anna1960}, {"Schmidt^Anna", "01.01.1960", "", "1.2"},
     {"Schmidt^Anna", "01.01.1960", "P2", "1.7"}, true},
    {"no_id_not_with_another_birth_date", {Anna1960}, {"Schmidt^Anna", "01.01.1960", "", "1.2"},
     {"Schmidt^Anna", "02.02.1962", "P2", "1.7"}, false},
    {"no_id_not_with_another_name_of_its_study", {Anna1960}, {"Schmidt^Berta", "", "", "1.2"}, Anna1960, false},
};
INSTANTIATE_TEST_SUITE_P(Table, FiledReport, testing::ValuesIn(FiledCases),
                         [](const testing::TestParamInfo<FiledCase>& i) { return i.param.name; });

// The patient fields of a BDT report as it is when the window shows it, and whether it
// is shown with the series (Albers^Anna's unless named), under which its index filed it
// by her Patient ID.
struct NamedCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> patient;
  bool shown;
  const char* series = "Albers^Anna";
};
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }
class NamedReport : public ReportWindow, public testing::WithParamInterface<NamedCase> {};

// Fault: Becker's BDT written over Albers's (a practice program exporting into a fixed
// file) was shown with Albers's images, as the index had filed it. The report is judged
// by the file as it is when shown: a report that names another patient is not shown, and
// one that names nobody, or the same patient in another spelling, is shown as filed.
// Fault: then the right patient's report was refused for its spelling.
TEST_P(NamedReport, IsShownOnlyWithThePatientItNamesNow) {
  load(0, GetParam().series, "Albers", "Anna", "01.01.1970");
  std::strcpy(data->Store.HeaderInfos(0, 1)->PatientID, "A-1");
  std::vector<std::pair<std::string, std::string>> fields{{"8000", "6200"}};
  fields.insert(fields.end(), GetParam().patient.begin(), GetParam().patient.end());
  fields.push_back({"6220", "Befund"});
  folder.write("BEFUND.BDT", bdt(fields));
  TIndexRowTable reports(1);
  reports[0].Caption = GetParam().series;
  reports[0].Column(IndexColumn::BirthDate) = "01.01.1970";
  reports[0].Column(IndexColumn::PatientId) = "A-1";
  reports[0].Column(IndexColumn::FileName) = folder / "BEFUND.BDT";
  TIndexRowTable images;
  TIndexRowReader::FileReports(reports, images.begin(), images.end());
  data->lvBDTList = reports;
  EXPECT_EQ(form->CountReports(), GetParam().shown ? 1 : 0);
  form->ShowFirstReport();
  const std::string page = plainText(form->REPORT_EDIT);
  EXPECT_EQ(page.find("Befund: Befund") != std::string::npos, GetParam().shown) << page;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedReport,
    testing::Values(NamedCase{"its_own", {{"3101", "Albers"}, {"3102", "Anna"}, {"3103", "01011970"}}, true},
                    NamedCase{"written_over_by_another_patients",
                              {{"3101", "Becker"}, {"3102", "Bert"}, {"3103", "05051965"}},
                              false},
                    NamedCase{"its_name_with_another_birth_date",
                              {{"3101", "Albers"}, {"3102", "Anna"}, {"3103", "02011970"}},
                              false},
                    NamedCase{"its_name_alone", {{"3101", "Albers"}, {"3102", "Anna"}}, true},
                    NamedCase{"naming_nobody", {}, true},
                    // Spellings of her name.
                    NamedCase{"hyphen_for_a_blank",
                              {{"3101", "Albers"}, {"3102", "Anna-Lena"}, {"3103", "01011970"}},
                              true,
                              "Albers^Anna Lena"},
                    NamedCase{"middle_name_only_in_the_images",
                              {{"3101", "Albers"}, {"3102", "Anna"}, {"3103", "01011970"}},
                              true,
                              "Albers^Anna Maria"},
                    NamedCase{"middle_name_only_in_the_report",
                              {{"3101", "Albers"}, {"3102", "Anna Maria"}, {"3103", "01011970"}},
                              true},
                    NamedCase{"umlaut_dropped",
                              {{"3101", "MULLER"}, {"3102", "ANNA"}, {"3103", "01011970"}},
                              true,
                              "Müller^Anna"},
                    NamedCase{"no_first_name", {{"3101", "Albers"}, {"3103", "01011970"}}, true},
                    NamedCase{"title_in_the_family_name",
                              {{"3101", "Dr. Albers"}, {"3102", "Anna"}, {"3103", "01011970"}},
                              true},
                    // Another patient.
                    NamedCase{"another_family_name",
                              {{"3101", "Becker"}, {"3102", "Anna"}, {"3103", "01011970"}},
                              false},
                    NamedCase{"another_given_name",
                              {{"3101", "Albers"}, {"3102", "Berta"}, {"3103", "01011970"}},
                              false},
                    // Fault: "ue" read as "u" made Baur's report Bauer's.
                    NamedCase{"a_family_name_of_one_letter_less",
                              {{"3101", "Baur"}, {"3102", "Anna"}, {"3103", "01011970"}},
                              false,
                              "Bauer^Anna"}),
    [](const auto& i) { return std::string(i.param.name); });

// Fault: a report written over with another patient's while the viewer ran stayed hidden
// from that patient until the next start. Shown again, the page files it anew: with the
// patient of its folder that it names now.
TEST_F(ReportWindow, AReportWrittenOverWhileTheViewerRunsShowsWithItsNewPatient) {
  load(0, "Becker^Bert", "Becker", "Bert", "05.05.1965");
  std::strcpy(data->Store.HeaderInfos(0, 1)->PatientID, "B-1");
  const std::string path = report("BEFUND.BDT", "01.02.2003", "Befund Albers", "Albers", "Anna");
  for (const auto& [name, birth, id, file] : {std::tuple<const char*, const char*, const char*, const char*>{
                                                  "Albers^Anna", "01.01.1970", "A-1", "IM1"},
                                              {"Becker^Bert", "05.05.1965", "B-1", "IM2"}}) {
    TIndexRow image;
    image.Caption = name;
    image.Column(IndexColumn::BirthDate) = birth;
    image.Column(IndexColumn::PatientId) = id;
    image.Column(IndexColumn::FileName) = folder / file;
    data->lvAllList.push_back(image);
  }
  TIndexRowTable reports(1);
  reports[0].Caption = "Albers^Anna";
  reports[0].Column(IndexColumn::FileName) = path;
  TIndexRowReader::FileReports(reports, data->lvAllList.begin(), data->lvAllList.end());
  reports[0].Stamp = TFileStamp::Of(path);
  data->lvBDTList = reports;
  form->FormShow(nullptr);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Keinen passenden Befund gefunden!");
  report("BEFUND.BDT", "01.02.2003", "Befund Becker, neu geschrieben", "Becker", "Bert");
  form->FormShow(nullptr);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Patient: Becker\nBefund: Befund Becker, neu geschrieben\n\n");
}

// A report filed under no patient is offered with no images, nameless ones included.
TEST_F(ReportWindow, AReportOfNoPatientGoesWithNoImage) {
  load(0, "", "", "", "");
  row("", "", rtf("notes.rtf", "Notiz"));
  EXPECT_EQ(form->CountReports(), 0);
  form->ShowFirstReport();
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Keinen passenden Befund gefunden!");
}

TEST_F(ReportWindow, LoadedLatin1PatientMatchesItsUpperCaseRow) {
  bindRenderLibrary();
  DcmFileFormat file = dicomfiles::make(dicomfiles::Image());
  file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
  file.getDataset()->putAndInsertString(DCM_PatientName, "M\xFCller^J\xFCrgen");
  file.getDataset()->putAndInsertString(DCM_PatientBirthDate, "19581124");
  ASSERT_TRUE(file.saveFile((folder / "ct.dcm").c_str(), EXS_LittleEndianExplicit).good());
  data->Loader.LoadSeries(nullptr, 0, 0, {{folder / "ct.dcm", false}});
  ASSERT_TRUE(data->Store.IsSeriesSlotUsed(0));
  row("MÜLLER^JÜRGEN", "24.11.1958", report("a.bdt", "01.02.2003", "Befund", "M\xFCller", "J\xFCrgen"));
  EXPECT_EQ(form->CountReports(), 1);
  std::string title;
  form->ReportTitle(0, title);
  EXPECT_EQ(title, "Müller Jürgen 01.02.2003");
  data->Close();
}

// The sample medium's BDT report, as the scan lists it beside the medium's images,
// through the program's own Report.inf.
TEST_F(ReportWindow, SampleMediumReportThroughTheProgramTemplate) {
  ASSERT_EQ(RunProgram({XLUMO_SAMPLE_MEDIUM_TOOL, folder / "medium", "2", "--reports"}), 0);
  TREPORT_FORM::DataFolder = XLUMO_BIN_DIR;
  bindRenderLibrary();
  data->Loader.LoadSeries(nullptr, 0, 0, {{folder / "medium/CR/IM00001", false}});
  ASSERT_TRUE(data->Store.IsSeriesSlotUsed(0));
  row("Müller^Jürgen", "24.11.1958", folder / "medium/CT/BEFUND01.BDT");
  row("Müller^Jürgen", "24.11.1958", folder / "medium/MR/BEFUND02.RTF", "05.04.2024");
  form->SetBounds(0, 0, 1000, 800);
  form->Show();
  EXPECT_EQ(plainText(form->REPORT_EDIT),
            "Befundbericht\nPatient: Mueller, Juergen\nGeburtsdatum: 24.11.1958\nBefunddatum: 14.03.2024\n"
            "Befund\nCT Thorax: Lunge beidseits frei, kein Nachweis einer Raumforderung.\n\nGroeße der "
            "Leber regelrecht.\n\n");
  ASSERT_NE(selection(), nullptr);
  TElTreeItems* items = selection()->ReportList->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Item(0)->Text(), "Müller Jürgen 14.03.2024");
  EXPECT_EQ(items->Item(1)->Text(), "Müller Jürgen 05.04.2024");
  EXPECT_TRUE(boxes.boxes.empty());
  data->Close();
}

TEST_F(ReportWindow, ShortBirthDateReportsAreCountedAndListed) {
  load(0, "Muster^Max", "Muster", "Max", "02.03.1960");
  row("Muster Max", "020360", report("a.bdt", "01.01.2001", "A"));
  row("Muster^Max", "020360", report("b.bdt", "02.02.2002", "B"));
  form->SetBounds(0, 0, 1000, 800);
  form->Show();
  EXPECT_EQ(form->CountReports(), 2);
  ASSERT_NE(selection(), nullptr);
  EXPECT_EQ(selection()->ReportList->Items()->Count(), 2);
}

// Fault: reports of one title were one item, and the second could never be opened.
TEST_F(ReportWindow, EqualTitlesAreNumberedAndEachItemShowsItsOwnReport) {
  load(0, "Muster^Max", "Muster", "Max", "02.03.1960");
  row("Muster^Max", "02.03.1960", rtf("a.rtf", "Eins"), "01.01.2001");
  row("Muster^Max", "02.03.1960", rtf("b.rtf", "Zwei"), "01.01.2001");
  row("Muster^Max", "02.03.1960", rtf("c.rtf", "Drei"), "03.03.2003");
  // BDT reports without a date: both "unbekannt".
  folder.write("d.bdt", bdt({{"8000", "6200"}, {"3101", "Muster"}, {"3102", "Max"}, {"6220", "Vier"}}));
  folder.write("e.bdt", bdt({{"8000", "6200"}, {"3101", "Muster"}, {"3102", "Max"}, {"6220", "F\x81nf"}}));
  row("MUSTER^MAX", "02.03.1960", folder / "d.bdt");
  row("Muster^Max", "020360", folder / "e.bdt");
  row("Muster^Max", "02.03.1960", rtf("f.rtf", "Sechs"), "01.01.2001");
  form->SetBounds(0, 0, 1000, 800);
  form->Show();
  TReportSelect* select = selection();
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->Parent(), form);
  EXPECT_EQ(bounds(select), TRect(0, 0, 300, 6 * 14 + 80));
  TElTreeItems* items = select->ReportList->Items();
  const char* const titles[] = {"Muster Max 01.01.2001 (1)", "Muster Max 01.01.2001 (2)", "Muster Max 03.03.2003",
                                "Muster Max unbekannt (1)",  "Muster Max unbekannt (2)",  "Muster Max 01.01.2001 (3)"};
  const char* const texts[] = {"Eins", "Zwei", "Drei", "Patient: Muster\nBefund: Vier\n\n",
                               "Patient: Muster\nBefund: Fuenf\n\n", "Sechs"};
  ASSERT_EQ(items->Count(), 6);
  // Each item, clicked in any order, shows its own report.
  for (int n : {1, 4, 0, 5, 2, 3}) {
    EXPECT_EQ(items->Item(n)->Text(), titles[n]);
    select->ReportList->SetSelected(items->Item(n));
    select->ReportListClick(select->ReportList);
    EXPECT_EQ(plainText(form->REPORT_EDIT), texts[n]) << n;
  }
}

TEST_F(ReportWindow, OneOrNoReportShowsNoSelection) {
  form->SetBounds(0, 0, 1000, 800);
  form->FormShow(nullptr);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Keinen passenden Befund gefunden!");
  EXPECT_EQ(selection(), nullptr);
  load(0, "Muster^Max", "Muster", "Max", "02.03.1960");
  row("Muster^Max", "02.03.1960", report("a.bdt", "01.01.2001", "Einziger"));
  form->FormShow(nullptr);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Patient: Muster\nBefund: Einziger\n\n");
  EXPECT_EQ(selection(), nullptr);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ReportWindow, BrokenFilesShowTheirErrorAndTheOthersStayReachable) {
  load(0, "Muster^Max", "Muster", "Max", "02.03.1960");
  row("Muster^Max", "02.03.1960", folder / "gone.bdt");
  row("Muster^Max", "02.03.1960", folder / "gone.rtf", "01.01.2001");
  folder.write("invalid.bdt", bdt({{"3101", "Muster"}, {"3102", "Max"}}));
  row("Muster^Max", "02.03.1960", folder / "invalid.bdt");
  row("Muster^Max", "02.03.1960", report("ok.bdt", "04.04.2004", "Gut"));
  std::remove((folder / "ReportHead_s.bmp").c_str());
  form->SetBounds(0, 0, 1000, 800);
  form->Show();
  // The header and the first report fail, each with its box; the list is still made.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_NE(boxes.boxes[0].text.find("ReportHead_s.bmp"), std::string::npos);
  EXPECT_NE(boxes.boxes[1].text.find("gone.bdt"), std::string::npos);
  for (const auto& b : boxes.boxes) EXPECT_EQ(b.caption, "xLumo - Fehler");
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Ungültiger BDT Befund!");
  ASSERT_NE(selection(), nullptr);
  TElTreeItems* items = selection()->ReportList->Items();
  ASSERT_EQ(items->Count(), 4);
  EXPECT_EQ(items->Item(0)->Text(), "fehler: Kein BDT File (1)");
  EXPECT_EQ(items->Item(1)->Text(), "Muster Max 01.01.2001");
  EXPECT_EQ(items->Item(2)->Text(), "fehler: Kein BDT File (2)");
  EXPECT_EQ(items->Item(3)->Text(), "Muster Max 04.04.2004");
  form->ShowReport(1);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "");
  EXPECT_NE(boxes.boxes.back().text.find("gone.rtf"), std::string::npos);
  form->ShowReport(3);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Patient: Muster\nBefund: Gut\n\n");
}

TEST_F(ReportWindow, ARenderingIsNotInterleavedByAnotherShow) {
  load(0, "Muster^Max", "Muster", "Max", "02.03.1960");
  row("Muster^Max", "02.03.1960", report("a.bdt", "01.01.2001", "Erster"));
  row("Muster^Max", "02.03.1960", report("b.bdt", "02.02.2002", "Zweiter"));
  // Runs while the first rendering lets messages through.
  bool ran = false;
  QTimer::singleShot(0, [&] {
    form->ShowReport(1);
    ran = true;
  });
  form->ShowFirstReport();
  EXPECT_TRUE(ran);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Patient: Muster\nBefund: Erster\n\n");
}

TEST_F(ReportWindow, WhatAUserSees) {
  load(0, "Muster^Max", "Muster", "Max", "02.03.1960");
  row("Muster^Max", "02.03.1960", report("a.bdt", "01.01.2001", "Lungenbefund"));
  row("Muster^Max", "02.03.1960", report("b.bdt", "02.02.2002", "Zweiter"));
  form->SetBounds(0, 0, 1000, 800);
  form->Show();
  PumpUntil([&] { return form->Widget()->isVisible(); }, 2000);
  ASSERT_NE(selection(), nullptr);
  EXPECT_EQ(bounds(selection()), TRect(0, 0, 300, 108));
  selection()->Hide();
  const QImage shot = form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(1000, 800));
  EXPECT_EQ(shot.pixel(221, 11), rgb(SmallHead));
  EXPECT_EQ(shot.pixel(818, 164), rgb(SmallHead));
  EXPECT_EQ(shot.pixel(180, 400), rgb(Border));
  EXPECT_EQ(shot.pixel(219, 789), rgb(Border));
  EXPECT_EQ(shot.pixel(819, 789), rgb(clWhite));
  EXPECT_EQ(shot.pixel(100, 400), rgb(clBlack));
  EXPECT_EQ(shot.pixel(900, 400), rgb(clBlack));
  // Dark text on the white page below the header.
  int dark = 0;
  for (int y = 166; y < 260; ++y)
    for (int x = 220; x < 820; ++x)
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 50);
  EXPECT_EQ(plainText(form->REPORT_EDIT), "Patient: Muster\nBefund: Lungenbefund\n\n");
}

}  // namespace
