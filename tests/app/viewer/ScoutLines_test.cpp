// Scout lines on real viewports: 20 axial slices as the reference drawn on a
// coronal localizer, on the print page and in the scout inset. A recording
// stand-in bound in place of P_AddScanLines (and of P_SetDefaultColors) sees
// the arguments and passes them on to the library, so the pixels are the
// library's own.
#include "ViewportTestSupport.h"

#include "FormTables.h"
#include "TPanel.h"
#include "TScrollBar.h"
#include "UiTestHelpers.h"

#include <QImage>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated now.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct TRecordedLine {
  int32_t ReferenceSeries;
  int32_t ReferenceNumber;
  int32_t Size;
  int32_t Width;
  int32_t HighlightWidth;
  float Scale;
  float ScaleY;
  int16_t Net[3];
};
struct TRecordedColours {
  uint32_t Line;
  uint32_t Other;
};

// Bytes on the heap now.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}
// The most the heap held while a line was drawn.
size_t g_heapDuringLines = 0;

std::vector<TRecordedLine> g_lines;
std::vector<TRecordedColours> g_colours;
P_AddScanLines_t g_addScanLines = nullptr;
P_SetDefaultColors_t g_setColours = nullptr;

int16_t RecordLine(const TScanLineSink* sink, TScoutLineRecord* record, int32_t u0, int32_t u1, int32_t header,
                   int32_t u2, int32_t series, int32_t referenceHeader, int32_t number, int32_t size, int32_t u3,
                   int32_t width, int32_t u4, float sx, float sy, const int16_t* net) {
  g_lines.push_back({series, number, size, width, record->Target.HighlightWidth, sx, sy, {net[0], net[1], net[2]}});
  g_heapDuringLines = std::max(g_heapDuringLines, HeapInUse());
  EXPECT_EQ(record->Target.HeaderValue, header);
  EXPECT_EQ(record->Reference.HeaderValue, referenceHeader);
  EXPECT_EQ(u3, 8);
  EXPECT_EQ(u0 | u1 | u2 | u4, 0);
  return g_addScanLines(sink, record, u0, u1, header, u2, series, referenceHeader, number, size, u3, width, u4, sx,
                        sy, net);
}

int16_t RecordColours(uint32_t marker, uint32_t line, uint32_t other) {
  EXPECT_EQ(marker, 0xFF0000u);
  g_colours.push_back({line, other});
  return g_setColours(marker, line, other);
}

const QRgb kScanline = qRgb(0x80, 0x80, 0x00);  // colScanline 0x008080
const QRgb kActive = qRgb(0x00, 0xFF, 0x00);    // colAktiveScanline 0x00FF00

// Slice k of 20: 64 x 64 in the plane z = 40 - 4k, instance k + 1.
dicomfiles::Image Axial(int k) {
  dicomfiles::Image image = GreyCt(64);
  image.position = "-32\\-32\\" + std::to_string(40 - 4 * k);
  image.pixelSpacing = "1\\1";
  image.instanceNumber = std::to_string(k + 1);
  image.seriesNumber = "3";
  image.sopUid = "1.2.826.0.1.3680043.9.7433.3." + std::to_string(k + 1);
  return image;
}

// A coronal localizer of 100 x 100 millimetres: pixel row j lies at z = 50 - j.
dicomfiles::Image Localizer() {
  dicomfiles::Image image = GreyCt(100, 60);
  image.columns = image.rows = 100;
  image.position = "-50\\0\\50";
  image.orientation = "1\\0\\0\\0\\0\\-1";
  image.pixelSpacing = "1\\1";
  image.seriesNumber = "1";
  return image;
}

class ScoutLineTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    g_lines.clear();
    g_colours.clear();
    g_addScanLines = form->RenderLib.Entries.P_AddScanLines;
    g_setColours = form->RenderLib.Entries.P_SetDefaultColors;
    form->RenderLib.Entries.P_AddScanLines = &RecordLine;
    form->RenderLib.Entries.P_SetDefaultColors = &RecordColours;
  }
  void TearDown() override {
    ControlTable[17] = ControlTable[23] = nullptr;
    viewports.clear();
    page.reset();
    ViewportTest::TearDown();
  }
  // The axial series in slot 0 (slice 5 the reference) and the localizer in
  // slot 2, which shows scout lines.
  void LoadAxialsAndLocalizer(const dicomfiles::Image& localizer = Localizer()) {
    std::vector<dicomfiles::Image> axials;
    for (int k = 0; k < 20; ++k) axials.push_back(Axial(k));
    LoadSeries(0, axials);
    LoadSeries(2, {localizer});
    form->Store.SeriesRecords(2)->ScoutSeries = 1;
    form->Store.ScoutRefSlot = 0;
    form->Store.ScoutRefImage = 5;
  }
  // Three more axials, series 4, in the planes of slices 1 to 3.
  static std::vector<dicomfiles::Image> MoreAxials() {
    std::vector<dicomfiles::Image> more;
    for (int k = 0; k < 3; ++k) {
      more.push_back(Axial(k));
      more.back().seriesNumber = "4";
    }
    return more;
  }
  TFORM_MAIN* LocalizerViewport(int32_t size = 402) {
    TFORM_MAIN* v = MakeViewport(size, size, 1, 2);
    v->FShowText = v->FShowOrientation = v->FShowScale = v->FShowButtons = 0;
    return v;
  }
  static bool RowHas(const QImage& p, int32_t y, QRgb colour) {
    for (int32_t dy = -1; dy <= 1; ++dy)
      if (p.pixel(p.width() / 2, y + dy) == colour) return true;
    return false;
  }
  // The print dialog's page: its panel VP_Back holds viewports in child order.
  TPanel* MakePage() {
    page = std::make_unique<TForm>(nullptr);
    auto* back = new TPanel(page.get());
    back->Name = "VP_Back";
    back->SetParent(page.get());
    ControlTable[17] = page.get();
    return back;
  }
  std::unique_ptr<TForm> page;
};

// ---- on the localizer ------------------------------------------------------------------

TEST_F(ScoutLineTest, LocalizerShowsFirstLastAndActiveSliceInTheirColours) {
  LoadAxialsAndLocalizer();
  TFORM_MAIN* v = LocalizerViewport();
  v->RedrawViewport();
  const QImage p = PanelImage(v, 1);
  // The image fills (4, 4)-(396, 396) at 3.92 pixels per millimetre: row j at
  // 4 + (j + 0.5) x 3.92.
  EXPECT_TRUE(RowHas(p, 45, kScanline));   // slice 1, z 40, row 10
  EXPECT_TRUE(RowHas(p, 343, kScanline));  // slice 20, z -36, row 86
  EXPECT_TRUE(RowHas(p, 108, kActive));    // slice 5, z 24, row 26
  EXPECT_FALSE(RowHas(p, 200, kScanline) || RowHas(p, 200, kActive));
  EXPECT_EQ(Record(2, 1).RenderMark, 1);
  // A line from the centre of the first column to that of the last, its end
  // point left out as by any line: x 6 to 393.
  EXPECT_EQ(p.pixel(6, 45), kScanline);
  EXPECT_EQ(p.pixel(393, 45), kScanline);
  EXPECT_NE(p.pixel(5, 45), kScanline);
  EXPECT_NE(p.pixel(394, 45), kScanline);

  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[0].ReferenceNumber, 1);
  EXPECT_EQ(g_lines[1].ReferenceNumber, 20);
  EXPECT_EQ(g_lines[2].ReferenceNumber, 5);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(g_lines[k].Size, k == 2 ? 16 : 12);
    EXPECT_EQ(g_lines[k].Width, k == 2 ? 2 : 1);
    EXPECT_EQ(g_lines[k].HighlightWidth, 100);
    EXPECT_EQ(g_lines[k].ReferenceSeries, 3);
    EXPECT_FLOAT_EQ(g_lines[k].Scale, 3.92f);
    EXPECT_FLOAT_EQ(g_lines[k].ScaleY, 3.92f);
  }
  // The drawing starts with the ordinary order and ends with the one the
  // start-up sequence set, the active line's.
  ASSERT_GE(g_colours.size(), 2u);
  EXPECT_EQ(g_colours.front().Line, static_cast<uint32_t>(colScanline));
  EXPECT_EQ(g_colours.back().Line, static_cast<uint32_t>(colAktiveScanline));
  EXPECT_EQ(g_colours.back().Other, static_cast<uint32_t>(colScanline));
}

// A localizer of 100 x 50 pixels, each 2 mm tall: shown square like the one of
// square pixels, its lines on the rows of their planes.
TEST_F(ScoutLineTest, NonSquarePixelsOfTheLocalizerKeepTheLinesOnTheirPlanes) {
  dicomfiles::Image localizer = Localizer();
  localizer.rows = 50;
  localizer.pixelSpacing = "2\\1";
  LoadAxialsAndLocalizer(localizer);
  TFORM_MAIN* v = LocalizerViewport();
  v->RedrawViewport();
  const QImage p = PanelImage(v, 1);
  const auto near = [&](int32_t y, QRgb colour) {
    for (int32_t dy = -2; dy <= 2; ++dy)
      if (RowHas(p, y + dy, colour)) return true;
    return false;
  };
  // 100 x 100 mm at 3.92 pixels per millimetre from (4, 4); z = 50 - 2j at row j.
  EXPECT_TRUE(near(47, kScanline));   // slice 1, z 40, row 5
  EXPECT_TRUE(near(345, kScanline));  // slice 20, z -36, row 43
  EXPECT_TRUE(near(110, kActive));    // slice 5, z 24, row 13
  EXPECT_FALSE(near(200, kScanline) || near(200, kActive));
  ASSERT_EQ(g_lines.size(), 3u);
  for (const TRecordedLine& line : g_lines) {
    EXPECT_FLOAT_EQ(line.Scale, 3.92f);
    EXPECT_FLOAT_EQ(line.ScaleY, 7.84f);
  }
}

TEST_F(ScoutLineTest, AnUnloadedSeriesTakesItsLinesOffTheLocalizer) {
  LoadAxialsAndLocalizer();
  TFORM_MAIN* v = LocalizerViewport();
  TFORM_MAIN* axials = MakeViewport(202, 202, 1, 0);
  sink.viewports = {v, axials};
  v->RedrawViewport();
  ASSERT_TRUE(RowHas(PanelImage(v, 1), 108, kActive));
  SendKey(axials->FocusOutline, Qt::Key_Delete, QString(), Qt::ControlModifier);
  ASSERT_FALSE(form->Store.IsSeriesSlotUsed(0));
  const QImage p = PanelImage(v, 1);
  for (const int32_t y : {45, 108, 343}) EXPECT_FALSE(RowHas(p, y, kScanline) || RowHas(p, y, kActive)) << y;
}

TEST_F(ScoutLineTest, AllLinesWithOnlyFirstAndLastHighlighted) {
  LoadAxialsAndLocalizer();
  form->Store.SeriesRecords(0)->ScoutAllLines = 1;
  TFORM_MAIN* v = LocalizerViewport();
  v->RedrawViewport();
  ASSERT_EQ(g_lines.size(), 21u);
  for (int k = 0; k < 20; ++k)
    EXPECT_EQ(g_lines[k].HighlightWidth, k == 0 || k == 19 ? 100 : 0) << k;
  EXPECT_TRUE(RowHas(PanelImage(v, 1), 4 + TruncToInt32(30.5 * 3.92), kScanline));  // slice 6, row 30
}

struct NoLineCase {
  const char* name;
  std::string position, orientation, study;
  bool applies;     // lines of the reference would belong on the localizer
  bool renderMark;
};
void PrintTo(const NoLineCase& c, std::ostream* os) { *os << c.name; }

class ScoutNoLine : public ScoutLineTest, public testing::WithParamInterface<NoLineCase> {};

TEST_P(ScoutNoLine, ReferenceDrawsNothing) {
  const NoLineCase& c = GetParam();
  std::vector<dicomfiles::Image> reference;
  for (int k = 0; k < 3; ++k) {
    dicomfiles::Image image = Axial(k);
    image.position = c.position;
    image.orientation = c.orientation;
    if (!c.study.empty()) image.studyUid = c.study;
    reference.push_back(image);
  }
  LoadSeries(0, reference);
  LoadSeries(2, {Localizer()});
  form->Store.SeriesRecords(2)->ScoutSeries = 1;
  form->Store.ScoutRefSlot = 0;
  form->Store.ScoutRefImage = 2;
  TFORM_MAIN* v = LocalizerViewport();
  EXPECT_EQ(v->FirstScoutLineImage(0, 2, 1), c.applies ? 1 : -1);
  EXPECT_EQ(v->LastScoutLineImage(0, 2, 1), c.applies ? 3 : -1);
  Record(2, 1).RenderMark = 1;
  v->RedrawViewport();
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(Record(2, 1).RenderMark, c.renderMark);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoutNoLine,
    testing::Values(
        NoLineCase{"coplanar_with_the_localizer", "-50\\0\\50", "1\\0\\0\\0\\0\\-1", "", false, true},
        NoLineCase{"parallel_to_the_localizer", "-50\\10\\50", "1\\0\\0\\0\\0\\-1", "", false, true},
        NoLineCase{"geometry_all_zero", "0\\0\\0", "0\\0\\0\\0\\0\\0", "", false, true},
        NoLineCase{"another_study", "-32\\-32\\0", "1\\0\\0\\0\\1\\0", "1.2.3.4.5", true, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ScoutLineTest, ReferenceOfAnotherStudyStopsLaterScoutRepaints) {
  LoadAxialsAndLocalizer();
  Record(0, 5).StudyInstanceUid = "1.2.3.4.5";
  TFORM_MAIN* v = LocalizerViewport();
  v->RedrawViewport();
  EXPECT_EQ(Record(2, 1).RenderMark, 0);
  v->ClearImagePanels();
  v->RedrawScoutLines();
  EXPECT_TRUE(IsBlack(PanelImage(v, 1).pixel(200, 200)));
  v->FForceScoutLines = 1;
  v->RedrawScoutLines();
  EXPECT_FALSE(IsBlack(PanelImage(v, 1).pixel(200, 200)));
  EXPECT_EQ(v->FForceScoutLines, 0);
}

// Fault: a faulty anonymiser gave two patients one Study Instance UID, and the slices of
// one were drawn on the localizer of the other. Lines join the images of one patient
// item; where the item of a series is not known, of patients that their headers do not
// tell apart. The axials are Doe^John, P1.
struct PatientCase {
  const char* name;
  int32_t axialsItem, localizerItem;  // patient items of the browser; 0: not known
  const char* localizerName;
  const char* localizerId;
  bool lines;
};
void PrintTo(const PatientCase& c, std::ostream* os) { *os << c.name; }

class ScoutPatients : public ScoutLineTest, public testing::WithParamInterface<PatientCase> {};

TEST_P(ScoutPatients, LinesJoinOnlyImagesOfOnePatient) {
  const PatientCase& c = GetParam();
  dicomfiles::Image localizer = Localizer();
  localizer.patientName = c.localizerName;
  localizer.patientId = c.localizerId;
  LoadAxialsAndLocalizer(localizer);
  ASSERT_EQ(Record(0, 5).StudyInstanceUid, Record(2, 1).StudyInstanceUid);
  form->Store.SeriesRecords(0)->BrowserKey.Patient = c.axialsItem;
  form->Store.SeriesRecords(2)->BrowserKey.Patient = c.localizerItem;
  TFORM_MAIN* v = LocalizerViewport();
  // Forced, as when a series has just opened: the render goes on to the lines.
  v->FForceScoutLines = 1;
  v->RedrawViewport();
  const QImage p = PanelImage(v, 1);
  EXPECT_EQ(RowHas(p, 45, kScanline), c.lines);
  EXPECT_EQ(RowHas(p, 108, kActive), c.lines);
  EXPECT_EQ(g_lines.size(), c.lines ? 3u : 0u);
  EXPECT_EQ(Record(2, 1).RenderMark, c.lines);
  // A scout repaint of the other patient's localizer stops early, as of another study.
  v->ClearImagePanels();
  v->RedrawScoutLines();
  EXPECT_EQ(IsBlack(PanelImage(v, 1).pixel(200, 200)), !c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoutPatients,
    testing::Values(PatientCase{"one_item_whatever_the_headers_say", 4, 4, "Zweit^Anna", "P2", true},
                    PatientCase{"two_items", 4, 5, "Doe^John", "P1", false},
                    PatientCase{"headers_of_one_patient", 0, 0, "DOE^JOHN", "p1", true},
                    PatientCase{"headers_of_another_id", 0, 0, "Doe^John", "P2", false},
                    PatientCase{"headers_of_another_name", 0, 0, "Zweit^Anna", "P1", false},
                    PatientCase{"header_without_the_id", 0, 0, "Doe^John", "", false},
                    PatientCase{"one_item_not_known", 4, 0, "Zweit^Anna", "P2", false},
                    PatientCase{"one_item_not_known_same_header", 0, 4, "Doe^John", "P1", true}),
    [](const auto& i) { return std::string(i.param.name); });

// The print page and the inset ask the same: another patient's series of the same study
// draws no line, the same patient's does.
TEST_F(ScoutLineTest, PrintPageAndInsetDrawNoLinesOfAnotherPatient) {
  LoadAxialsAndLocalizer();
  std::vector<dicomfiles::Image> other = MoreAxials();
  for (dicomfiles::Image& image : other) {
    image.patientName = "Zweit^Anna";
    image.patientId = "P2";
  }
  LoadSeries(4, other);
  TPanel* back = MakePage();
  TFORM_MAIN* target = LocalizerViewport();
  target->SetParent(back);
  target->FPrintPage = 1;
  for (const int32_t slot : {0, 4}) MakeViewport(200, 200, 1, slot)->SetParent(back);
  target->RedrawViewport();
  ASSERT_EQ(g_lines.size(), 20u);
  for (const TRecordedLine& line : g_lines) EXPECT_EQ(line.ReferenceSeries, 3);
  ControlTable[17] = nullptr;

  // The localizer as the inset scout of either series.
  for (const int32_t slot : {0, 4}) {
    SCOPED_TRACE(slot);
    LoadSeries(slot + 1, {Localizer()});
    form->Store.SeriesRecords(slot)->ScoutImage = 1;
    TFORM_MAIN* v = MakeViewport(402, 402, 1, slot);
    v->FShowText = v->FShowOrientation = v->FShowScale = 0;
    v->FScoutInImage = 1;
    g_lines.clear();
    v->RedrawViewport();
    EXPECT_EQ(g_lines.size(), slot == 0 ? 3u : 0u);
    // The shown slice 1 at row 10 of the inset, below its 16-pixel strip.
    const QImage p = PanelImage(v, 1);
    EXPECT_EQ(p.pixel(50, 16 + 9) == kActive || p.pixel(50, 16 + 10) == kActive || p.pixel(50, 16 + 11) == kActive,
              slot == 0);
  }
}

// Fault: the section was as large as the whole zoomed image.
TEST_F(ScoutLineTest, ZoomedAndPannedTheLinesStayOnTheirRowsAndTheSectionInThePanel) {
  LoadAxialsAndLocalizer();
  // A bright stripe on row 26 of the localizer, where slice 5 lies.
  TDisplayBitmap* frame = form->Store.FrameBitmaps(2, 1)->Frame(0);
  ASSERT_EQ(frame->BitsPerPixel, 8);
  std::fill_n(frame->Data + static_cast<size_t>(frame->Height - 1 - 26) * frame->BytesPerLine, frame->Width,
              uint8_t{255});
  const QRgb stripe = qRgb(frame->Colors[255].Red, frame->Colors[255].Green, frame->Colors[255].Blue);
  TFORM_MAIN* v = LocalizerViewport();
  v->FFullRedraw = 0;
  for (const int32_t percent : {800, 1600}) {
    g_lines.clear();
    Record(2, 1).ZoomIncrement = PercentTo(percent - 392, 400);
    Record(2, 1).PanY = PercentTo(-200, 400);  // towards the top of the image
    const size_t before = HeapInUse();
    g_heapDuringLines = 0;
    v->RedrawViewport();
    // The whole image is 800 or 1600 pixels square, 1.9 or 7.7 MB at 24 bits;
    // the panel 400 pixels square, 0.5 MB.
    EXPECT_LT(g_heapDuringLines - std::min(g_heapDuringLines, before), size_t{1} << 20) << percent;
    const QImage p = PanelImage(v, 1);
    ASSERT_FALSE(g_lines.empty());
    // The active line runs inside the stripe.
    int32_t stripeTop = -1, stripeBottom = -1, lineRow = -1;
    for (int32_t y = 0; y < p.height(); ++y) {
      const QRgb c = p.pixel(30, y);
      if (c == kActive) lineRow = y;
      if (c == stripe || c == kActive) {
        if (stripeTop == -1) stripeTop = y;
        stripeBottom = y;
      }
    }
    ASSERT_NE(lineRow, -1) << percent;
    EXPECT_GT(lineRow, stripeTop) << percent;
    EXPECT_LT(lineRow, stripeBottom) << percent;
    EXPECT_GT(stripeBottom - stripeTop, percent / 100 - 2) << percent;
  }
}

// ---- on the print page ---------------------------------------------------------------

TEST_F(ScoutLineTest, PrintPageLinksDrawOnlyTheListedViewports) {
  // Slot 0: axials (series 3); slot 4: three more axials (series 4); slot 6: a
  // sagittal image (series 5); slot 2: the localizer.
  LoadAxialsAndLocalizer();
  LoadSeries(4, MoreAxials());
  dicomfiles::Image sagittal = Localizer();
  sagittal.position = "0\\-50\\50";
  sagittal.orientation = "0\\1\\0\\0\\0\\-1";
  sagittal.seriesNumber = "5";
  LoadSeries(6, {sagittal});

  TPanel* back = MakePage();
  TFORM_MAIN* target = LocalizerViewport();
  target->SetParent(back);
  target->FPrintPage = 1;
  for (const int32_t slot : {0, 4, 6}) {
    TFORM_MAIN* other = MakeViewport(200, 200, 1, slot);
    other->SetParent(back);
  }
  target->FScoutLinks[0] = 2;
  target->RedrawViewport();
  // Only the viewport at child index 3 (2 + 1): the sagittal image, a column.
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].ReferenceSeries, 5);
  EXPECT_EQ(g_lines[0].Size, 16);
  EXPECT_EQ(g_lines[0].Width, 1);
  EXPECT_EQ(Record(2, 1).RenderMark, 1);

  // Without links: every other viewport, from the last to the first.
  g_lines.clear();
  target->FScoutLinks[0] = -1;
  target->RedrawViewport();
  ASSERT_EQ(g_lines.size(), 1u + 3u + 20u);
  EXPECT_EQ(g_lines.front().ReferenceSeries, 5);
  EXPECT_EQ(g_lines.back().ReferenceSeries, 3);
  // The print dialog's own viewport, shown, makes the active reference count.
  TFORM_MAIN* seriesPage = MakeViewport(200, 200, 1, 199);
  ControlTable[23] = seriesPage;
  g_lines.clear();
  target->RedrawViewport();
  EXPECT_EQ(g_lines.size(), 3u);
}

// ---- in the inset ---------------------------------------------------------------------

TEST_F(ScoutLineTest, InsetShowsTheSeriesFirstLastAndShownSliceOnItsScout) {
  std::vector<dicomfiles::Image> axials;
  for (int k = 0; k < 20; ++k) axials.push_back(Axial(k));
  LoadSeries(0, axials);
  LoadSeries(1, {Localizer()});
  form->Store.SeriesRecords(0)->ScoutImage = 1;
  TFORM_MAIN* v = MakeViewport(402, 402, 1, 0);
  v->FShowText = v->FShowOrientation = v->FShowScale = 0;
  v->FScoutInImage = 1;
  v->ScrollBar1->SetPosition(4);  // slice 5
  v->RedrawViewport();
  const QImage p = PanelImage(v, 1);
  // The inset: 100 x 100 below the 16-pixel strip, one pixel per millimetre.
  const auto rowHas = [&](int32_t y, QRgb colour) {
    for (int32_t dy = -1; dy <= 1; ++dy)
      if (p.pixel(50, y + dy) == colour) return true;
    return false;
  };
  EXPECT_TRUE(rowHas(16 + 10, kScanline));
  EXPECT_TRUE(rowHas(16 + 86, kScanline));
  EXPECT_TRUE(rowHas(16 + 26, kActive));
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[2].ReferenceNumber, 5);
  EXPECT_EQ(g_lines[2].Size, 16);
  EXPECT_FLOAT_EQ(g_lines[0].Scale, 1.0f);
  EXPECT_EQ(g_colours.back().Line, static_cast<uint32_t>(colAktiveScanline));
}

// ---- the record ------------------------------------------------------------------------

TEST_F(ScoutLineTest, RecordCarriesMarkersAndBothGeometriesBitForBit) {
  LoadAxialsAndLocalizer();
  TFORM_MAIN* v = LocalizerViewport();
  auto record = std::make_unique<TScoutLineRecord>();
  std::memset(record.get(), 0, sizeof(TScoutLineRecord));
  Record(0, 3).HeaderValue = 77;
  v->FillScoutLineRecord(record.get(), false, 3, 0, 1, 2);
  const TScoutTarget& t = record->Target;
  const TScoutReference& r = record->Reference;
  EXPECT_EQ((std::vector<int32_t>{t.Marker0, t.Marker1, t.Marker2, t.Marker3, t.Marker4, t.Marker5, t.Marker6,
                                  t.Marker7, t.Marker8}),
            (std::vector<int32_t>{1, 2, 2, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ((std::vector<int32_t>{r.Marker0, r.Marker1, r.Marker2, r.Marker3, r.Marker4, r.Marker5}),
            (std::vector<int32_t>{1, 1, -1, 1, 1, 1}));
  EXPECT_EQ(std::string(t.Modality), "MR");
  EXPECT_EQ(std::string(t.Text0) + std::string(t.Text1) + std::string(r.Text0) + std::string(r.Text1), "1112");
  EXPECT_EQ(t.HighlightWidth, 0);
  EXPECT_EQ(t.SeriesNumber, 1);
  EXPECT_EQ(r.SeriesNumber, 3);
  EXPECT_EQ(r.HeaderValue, 77);
  EXPECT_EQ(r.ImageNumber, 3);
  EXPECT_EQ(t.Rows, 100);
  EXPECT_EQ(r.Columns, 64);
  const TImageGeometry g = Record(0, 3).Geometry();
  EXPECT_EQ(std::memcmp(&r.Geometry, &g, sizeof g), 0);
  EXPECT_EQ(r.Geometry.Position[2], 32.0f);
  // Highlighted, the target's bitmap size; a missing image changes nothing.
  v->FillScoutLineRecord(record.get(), true, 3, 0, 1, 2);
  EXPECT_EQ(t.HighlightHeight, 100);
  record->Target.SeriesNumber = 99;
  v->FillScoutLineRecord(record.get(), true, 21, 0, 1, 2);
  EXPECT_EQ(t.SeriesNumber, 99);
}

// ---- the net transform ----------------------------------------------------------------

TEST_F(ScoutLineTest, NetTransformFollowsTheTargetsRecord) {
  LoadAxialsAndLocalizer();
  TFORM_MAIN* v = LocalizerViewport();
  const int16_t flippedThenRight[8] = {1, 8, 7, 6, 5, 4, 3, 2};
  std::copy(std::begin(flippedThenRight), std::end(flippedThenRight), Record(2, 1).TransformHistory);
  v->RedrawViewport();
  ASSERT_FALSE(g_lines.empty());
  EXPECT_EQ((std::vector<int16_t>{g_lines[0].Net[0], g_lines[0].Net[1], g_lines[0].Net[2]}),
            (std::vector<int16_t>{0, 1, -90}));
  v->ComputeNetTransform(2, 99);  // no such image
  EXPECT_EQ(form->Store.NetTransform[1], 0);
}

TEST(ScoutLinks, ListedBeforeTheFirstEnd) {
  std::array<int32_t, 128> links;
  links.fill(-1);
  EXPECT_FALSE(TFORM_MAIN::IsScoutLinkListed(2, links));
  links[0] = 4;
  links[1] = 2;
  links[3] = 7;  // after the end
  EXPECT_TRUE(TFORM_MAIN::IsScoutLinkListed(2, links));
  EXPECT_FALSE(TFORM_MAIN::IsScoutLinkListed(7, links));
  EXPECT_FALSE(TFORM_MAIN::IsScoutLinkListed(-1, links));
}

}  // namespace
