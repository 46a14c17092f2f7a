// Creating, typing, picking, moving and deleting annotations on a shown CT,
// driven by synthetic mouse and key events and checked as panel pixels.
#include "ViewportTestSupport.h"

#include "Gdi.h"
#include "TScrollBar.h"
#include "UiTestHelpers.h"

#include <cmath>

namespace {

// Sends synthetic presses, moves, releases and keys to one shown viewport and compares the outcome
// in three places: the entry strings kept in the image record, the shared AnnotationState, and the
// pixels of the panel. Most figures take two clicks: the first makes AnnotationState pending,
// moves redraw a band in the moving colour, and the second writes an entry and ends the gesture.
// EditingTest loads the CT into slot 0 and gives access to its record; PickingTest adds two
// finished lines and the selection tool. Entries hold image coordinates, so tests convert them to
// panel pixels and allow one pixel of rounding.
const std::string Sep = kAnnotationSeparator;

// A COLORREF keeps red in its lowest byte and a QRgb keeps it above green and blue, so the
// channels are taken apart and put together again; qRgb also sets the opaque alpha that the pixel
// comparisons need.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

class EditingTest : public InteractionTest {
protected:
  // The fixed fonts are switched on before the viewport is shown, so its first drawing already
  // uses them and text sizes are repeatable.
  void SetUp() override {
    InteractionTest::SetUp();
    SetDeterministicFonts(true);
    LoadSeries(0, {GreyCt(64)});
    v = ShowViewport(0, 1, 302);
  }
  void TearDown() override {
    SetDeterministicFonts(false);
    InteractionTest::TearDown();
  }

  TImage* P(int32_t n = 1) const { return v->ImagePanel(n); }
  QImage Shot() const { return PanelImage(v, 1); }
  // Press and release fall on the same point with no move between them, so the viewport sees a
  // click and not a drag: a picked entry stays attached to the mouse, and a second Click is needed
  // to put it down.
  void Click(int32_t x, int32_t y, int32_t n = 1) {
    SendPress(P(n), x, y);
    SendRelease(P(n), x, y);
  }
  // Keys go to the viewport's FocusOutline, whereas mouse events go to an image panel.
  void Key(int qtKey, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendKey(v->FocusOutline, qtKey, text, mods);
  }
  // Built anew on each call from the record and the present panel size, so it must not be kept
  // across a layout change. The size is that of panel 1, whichever image is asked for.
  TImageView View(int32_t image = 1) const {
    return MakeImageView(Record(image), *form->Store.HeaderInfos(0, image), P()->Width(), P()->Height());
  }
  // Returns a reference into the store, so tests can set fields and, through Entries(), replace
  // the whole list. It reads slot 0; tests that load slot 2 go to form->Store themselves.
  TImageRecord& Record(int32_t image = 1) const { return *form->Store.ImageRecords(0, image); }
  std::vector<std::string>& Entries(int32_t image = 1) const { return Record(image).Annotations; }
  // An entry's two points on the panel.
  std::array<int32_t, 4> PointsOf(const std::string& entry) const {
    int32_t x1, y1, x2, y2;
    std::string text;
    // ParseAnnotation delivers stored image coordinates; ToScreen then overwrites each pair with
    // panel pixels. The text is read and dropped.
    v->ParseAnnotation(entry, x1, y1, x2, y2, text);
    View().ToScreen(x1, y1);
    View().ToScreen(x2, y2);
    return {x1, y1, x2, y2};
  }
  // Pixels of a region that differ between two pictures.
  static int32_t Changed(const QImage& a, const QImage& b, const QRect& r) {
    int32_t n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. A
    // box at x = 50 with width 20 covers columns 50 to 69. Both pictures must contain the whole
    // region.
    for (int32_t y = r.top(); y <= r.bottom(); ++y)
      for (int32_t x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  TFORM_MAIN* v = nullptr;
};

TEST_F(EditingTest, ALineFollowsTheMouseInTheMovingColourAndTheSecondPressWritesIt) {
  v->SetTool(tlLine);
  const QImage before = Shot();
  Click(100, 100);
  EXPECT_TRUE(AnnotationState.Pending());
  EXPECT_EQ(P()->Cursor(), crNone);  // hidden over the panel being drawn on
  SendMove(P(), 200, 160);
  // (150, 130) is the midpoint of the band from (100, 100) to (200, 160). The next move turns the
  // band vertical at x = 100, so this pixel must return to the image and (100, 200) take the
  // colour instead.
  EXPECT_EQ(Shot().pixel(150, 130), Rgb(ColorToRGB(colAnnotationMove)));
  SendMove(P(), 100, 250);
  EXPECT_EQ(Shot().pixel(150, 130), before.pixel(150, 130));  // the old band is gone
  EXPECT_EQ(Shot().pixel(100, 200), Rgb(ColorToRGB(colAnnotationMove)));

  Click(100, 250);
  ASSERT_EQ(Entries().size(), 1u);
  const auto p = PointsOf(Entries()[0]);
  EXPECT_NEAR(p[0], 100, 1);
  EXPECT_NEAR(p[1], 100, 1);
  EXPECT_NEAR(p[2], 100, 1);
  EXPECT_NEAR(p[3], 250, 1);
  EXPECT_FALSE(AnnotationState.Pending());
  EXPECT_EQ(P()->Cursor(), 24);
  const QImage after = Shot();
  // Sampled at p[0] and not at 100, because the stored point is rounded on its way through image
  // coordinates and the finished line may stand one pixel beside the click.
  EXPECT_EQ(after.pixel(p[0], 175), Rgb(ColorToRGB(colAnnotation)));
  EXPECT_EQ(after.pixel(150, 130), before.pixel(150, 130));
  EXPECT_NE(after.pixel(p[0], 175), Rgb(ColorToRGB(colAnnotationMove)));
}

TEST_F(EditingTest, APressAtTheTopLeftCornerStartsAGestureAndTheBandRestoresRowAndColumnZero) {
  v->SetTool(tlRectangle);
  const QImage before = Shot();
  Click(0, 0);
  EXPECT_TRUE(AnnotationState.Pending());  // (0, 0) is a point like any other
  SendMove(P(), 40, 40);
  // The rectangle from (0, 0) to (40, 40) has its left side on column 0, so row 20 of that column
  // carries the band.
  EXPECT_EQ(Shot().pixel(0, 20), Rgb(ColorToRGB(colAnnotationMove)));
  SendMove(P(), 120, 120);
  // The band grows to 200, collapses to a point and ends at 120. The pixels checked below lay on
  // or next to the sides of the 200 rectangle but outside the last one, so colour left there would
  // mean an incomplete restore.
  SendMove(P(), 200, 200);
  SendMove(P(), 0, 0);
  SendMove(P(), 120, 120);
  const QImage band = Shot();
  // Column 0 and row 0 come back from the picture taken before the gesture.
  EXPECT_EQ(band.pixel(0, 150), before.pixel(0, 150));
  EXPECT_EQ(band.pixel(150, 0), before.pixel(150, 0));
  EXPECT_EQ(band.pixel(199, 150), before.pixel(199, 150));
}

TEST_F(EditingTest, ADistanceClickedTwiceWithoutAMoveStoresItsMeasuredValue) {
  v->SetTool(tlDistance);
  Click(100, 100);
  // The points are 60 apart across and 80 down, which makes a distance of exactly 100 panel
  // pixels.
  Click(160, 180);
  ASSERT_EQ(Entries().size(), 1u);
  int32_t x1, y1, x2, y2;
  std::string text;
  EXPECT_EQ(v->ParseAnnotation(Entries()[0], x1, y1, x2, y2, text), tlDistance);
  // 100 panel pixels at the image's scale, 0.5 mm per pixel.
  const double expected = 0.5 * 100 / View().ScaleX;
  EXPECT_NEAR(ParseMeasureValue(text), expected, 0.01);
  // Formatting the parsed value again must give the same string, so the stored text already has
  // the form that MeasureValueText writes.
  EXPECT_EQ(text, MeasureValueText(ParseMeasureValue(text)));
  EXPECT_EQ(AnnotationState.LastDistanceValue, 0);
}

TEST_F(EditingTest, AnAngleTakesFourPressesAndItsSecondLegStartsAtTheFirstLegsEnd) {
  v->SetTool(tlAngle);
  Click(60, 200);
  Click(160, 200);
  // The first leg is stored at once as an open angle. The last two presses complete this same
  // entry, so the list still has one element after the fourth.
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_FALSE(v->IsAngleClosed(0, 1, 0));
  Click(163, 203);  // near the first leg's end: joined
  SendMove(P(), 160, 90);
  Click(160, 80);
  ASSERT_EQ(Entries().size(), 1u);
  int32_t x1, y1, x2, y2, x3, y3, x4, y4;
  std::string text;
  double angle = 0;
  v->ParseAnnotation(Entries()[0], x1, y1, x2, y2, text);
  // The first five fields were consumed by ParseAnnotation; its text output still holds the second
  // leg's two points and the angle, which are read here.
  v->ParseAnnotationF(text, x3, y3, x4, y4, angle);
  EXPECT_TRUE(v->IsAngleClosed(0, 1, 0));
  EXPECT_NEAR(angle, 90, 2);
  EXPECT_EQ(x3, x2);
  EXPECT_EQ(y3, y2);
  // Ten fields on one line.
  size_t separators = 0;
  // Ten fields need nine separators. Searching on from at + 1 cannot count one twice, because the
  // second byte of the two-byte separator does not start another.
  for (size_t at = Entries()[0].find(Sep); at != std::string::npos; at = Entries()[0].find(Sep, at + 1)) ++separators;
  EXPECT_EQ(separators, 9u);
}

TEST_F(EditingTest, AnotherToolDiscardsAnUnfinishedFigure) {
  // A distance drawn with the button held stays unfinished at the release.
  v->SetTool(tlDistance);
  const QImage before = Shot();
  SendPress(P(), 60, 200);
  SendMove(P(), 120, 200, Qt::LeftButton);
  SendMove(P(), 160, 200, Qt::LeftButton);
  // Unlike a picked entry, which is put down when the button goes up after a drag, the distance is
  // not written by this release.
  SendRelease(P(), 160, 200);
  ASSERT_TRUE(AnnotationState.Pending());
  // Its outer segment, on the row below (a level span is nudged one pixel down).
  EXPECT_EQ(Shot().pixel(30, 201), Rgb(ColorToRGB(colAnnotationMove)));
  // The angle tool: the unfinished distance is gone from the panel and from the gesture.
  v->SetTool(tlAngle);
  EXPECT_FALSE(AnnotationState.Pending());
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(Shot().pixel(30, 201), before.pixel(30, 201));
  EXPECT_EQ(P()->Cursor(), 28);
  // The angle's first leg runs from where it is clicked, not from the distance's start.
  Click(100, 100);
  SendMove(P(), 200, 120);
  Click(200, 120);
  ASSERT_EQ(Entries().size(), 1u);
  const auto leg = PointsOf(Entries()[0]);
  EXPECT_NEAR(leg[0], 100, 1);
  EXPECT_NEAR(leg[1], 100, 1);
  EXPECT_FALSE(v->IsAngleClosed(0, 1, 0));
  // Setting the tool in use again is no change: a pending leg stays.
  Click(200, 120);
  v->SetTool(tlAngle);
  EXPECT_TRUE(AnnotationState.Pending());
}

TEST_F(EditingTest, ASecondPressOnAnotherImageLeavesTheGesturePending) {
  LoadSeries(2, {GreyCt(64), GreyCt(64)});
  // The slot is changed before the panels are arranged and redrawn, so both panels show the series
  // just loaded.
  v->FSeriesSlot = 2;
  v->ArrangeImagePanels(2);
  v->RedrawViewport();
  v->SetTool(tlLine);
  Click(50, 50, 1);
  // This would be the finishing press, but it lies on panel 2 while the gesture belongs to panel
  // 1. Neither image gets an entry, and the later click on panel 1 still completes the line.
  Click(80, 80, 2);
  EXPECT_TRUE(AnnotationState.Pending());
  EXPECT_TRUE(form->Store.ImageRecords(2, 1)->Annotations.empty());
  EXPECT_TRUE(form->Store.ImageRecords(2, 2)->Annotations.empty());
  SendMove(P(2), 90, 90);  // nothing is drawn over another panel
  Click(90, 90, 1);
  EXPECT_EQ(form->Store.ImageRecords(2, 1)->Annotations.size(), 1u);
}

TEST_F(EditingTest, TypedTextAppearsAtTheFirstPointAndEnterWritesIt) {
  v->SetTool(tlText);
  const QImage before = Shot();
  Click(50, 60);
  Key(Qt::Key_A, "A", Qt::ShiftModifier);
  Key(Qt::Key_B, "b");
  Key(Qt::Key_Adiaeresis, QString::fromUtf8("ä"));
  EXPECT_EQ(AnnotationState.Text, "Ab\xC3\xA4");
  // The ä is two bytes in UTF-8, and one Backspace must remove both; taking a single byte would
  // leave a broken character behind "Ab".
  Key(Qt::Key_Backspace);
  // Delete and Ctrl+C arrive with the control characters 0x7F and 3 as their text, and neither may
  // be appended.
  Key(Qt::Key_Delete, QString(QChar(0x7F)));
  Key(Qt::Key_C, QString(QChar(3)), Qt::ControlModifier);
  EXPECT_EQ(AnnotationState.Text, "Ab");
  const int32_t w = v->TextWidthOf("Ab"), h = v->TextHeightOf("Ab");
  const QRect box(50, 60, w, h);
  EXPECT_GT(Changed(before, Shot(), box), 10);
  // The strip begins 40 pixels after the end of the text, so it stays equal as long as the drawing
  // keeps to the text's surroundings.
  EXPECT_EQ(Changed(before, Shot(), QRect(50 + w + 40, 60, 30, h)), 0);

  Key(Qt::Key_Return);
  ASSERT_EQ(Entries().size(), 1u);
  int32_t x1, y1, x2, y2;
  std::string text;
  EXPECT_EQ(v->ParseAnnotation(Entries()[0], x1, y1, x2, y2, text), tlText);
  EXPECT_EQ(text, "Ab");
  const auto p = PointsOf(Entries()[0]);
  EXPECT_NEAR(p[0], 50, 1);
  EXPECT_NEAR(p[1], 60, 1);
  // Writing the entry puts the text back to "_", the mark for no text; a first click sets it to an
  // empty string for typing.
  EXPECT_EQ(AnnotationState.Text, "_");
  EXPECT_GT(Changed(before, Shot(), box), 10);
}

// Every character of a US and of a German keyboard reaches the text, as the keys of
// the layout deliver it; "? : _ \" ~" were dropped.
TEST_F(EditingTest, EveryCharacterTypedOnAUsOrAGermanKeyboardReachesTheText) {
  const QString line = QString::fromUtf8("A?B!C/D(E)F:G=H+I#J-K_L,M;N\"O%P&Q*R<S>T@U|V~W");
  const QString german = QString::fromUtf8("\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df\u20ac\u00b5\u00a7{[]}\\");
  v->SetTool(tlText);
  for (const auto& [layout, typed] : {std::pair<std::string, QString>{"us", line}, {"de", line + german}}) {
    SCOPED_TRACE(layout);
    Click(50, 60);
    ASSERT_TRUE(SendLayoutText(v->FocusOutline, layout, typed));
    EXPECT_EQ(AnnotationState.Text, typed.toStdString());
    // Enter ends the gesture, so the next layout's click starts a new text. Both passes write to
    // the same image, which is why the check reads the last entry.
    Key(Qt::Key_Return);
    int32_t x1, y1, x2, y2;
    std::string text;
    EXPECT_EQ(v->ParseAnnotation(Entries().back(), x1, y1, x2, y2, text), tlText);
    EXPECT_EQ(text, typed.toStdString());
  }
}

TEST_F(EditingTest, EnterOnAnUntypedTextWritesTheEmptyTextAndEndsTheGesture) {
  v->SetTool(tlText);
  Click(50, 60);
  Key(Qt::Key_Backspace);  // nothing to remove
  Key(Qt::Key_Return);
  ASSERT_EQ(Entries().size(), 1u);
  // The separator takes two bytes and "_" one, so the last three bytes are the final separator and
  // the empty text's mark.
  EXPECT_EQ(Entries()[0].substr(Entries()[0].size() - 3), Sep + "_");
  EXPECT_FALSE(AnnotationState.Pending());
  EXPECT_EQ(P()->Cursor(), 29);
  // Typing without a first point keeps the text empty.
  Key(Qt::Key_X, "x");
  EXPECT_EQ(AnnotationState.Text, "_");
}

TEST_F(EditingTest, TheKeysBeforeTheTextRowStillActWhileTyping) {
  v->SetTool(tlText);
  // With an active image the Right key has something it could act on, so the unchanged
  // ActiveImage() below carries weight.
  Record().Active = 1;
  Click(50, 60);
  const uint8_t palette = v->FStandardPalette;
  Key(Qt::Key_F9);
  EXPECT_NE(v->FStandardPalette, palette);
  // Arrows type nothing and move no image while the text tool is on.
  Key(Qt::Key_Right);
  EXPECT_EQ(AnnotationState.Text, "");
  EXPECT_EQ(v->ActiveImage(), 1);
  // A selection and a matching entry are set by hand, so that Delete has a target; it must still
  // remove nothing while the text tool is on.
  AnnotationState.Selected = 0;
  Entries() = {WriteAnnotationEntry(tlLine, 1, 2, 3, 4, "_")};
  Key(Qt::Key_Delete);
  EXPECT_EQ(Entries().size(), 1u);
}

// ---- picking, moving and deleting -------------------------------------------

class PickingTest : public EditingTest {
protected:
  void SetUp() override {
    EditingTest::SetUp();
    // Two lines across the image, one above the other.
    Entries() = {WriteAnnotationEntry(tlLine, 1000, 2000, 5000, 2000, "_"),
                 WriteAnnotationEntry(tlLine, 1000, 4000, 5000, 4000, "_")};
    v->RedrawViewport();
    v->SetTool(tlSelectAnnotation);
  }
};

TEST_F(PickingTest, AMovedEntryIsAppendedAndDrawnOnTop) {
  const auto first = PointsOf(Entries()[0]);
  const int32_t x = (first[0] + first[2]) / 2, y = first[1];
  Click(x, y);
  EXPECT_EQ(AnnotationState.Selected, 0);
  EXPECT_EQ(P()->Cursor(), crNone);
  SendMove(P(), x + 20, y + 10);
  EXPECT_EQ(Shot().pixel(x + 20, y + 10), Rgb(ColorToRGB(colAnnotationMove)));
  Click(x + 20, y + 10);
  ASSERT_EQ(Entries().size(), 2u);
  // A moved entry is taken out and added at the end, so the untouched lower line slides from index
  // 1 to 0. Indices noted before a move are therefore stale after it.
  EXPECT_EQ(Entries()[0], WriteAnnotationEntry(tlLine, 1000, 4000, 5000, 4000, "_"));
  const auto moved = PointsOf(Entries()[1]);
  EXPECT_NEAR(moved[0], first[0] + 20, 1);
  EXPECT_NEAR(moved[1], first[1] + 10, 1);
  EXPECT_NEAR(moved[3], first[3] + 10, 1);
  EXPECT_EQ(Shot().pixel(x + 20, moved[1]), Rgb(ColorToRGB(colAnnotation)));
  EXPECT_EQ(P()->Cursor(), crCross);
}

TEST_F(PickingTest, ADragWithTheButtonHeldMovesTheEntryWhereTheButtonGoesUp) {
  const auto first = PointsOf(Entries()[0]);
  const int32_t x = (first[0] + first[2]) / 2, y = first[1];
  const QImage before = Shot();
  SendPress(P(), x, y);
  SendMove(P(), x + 10, y + 15, Qt::LeftButton);
  SendMove(P(), x + 20, y + 30, Qt::LeftButton);
  SendRelease(P(), x + 20, y + 30);
  // One entry moved, none left behind, and the gesture over.
  EXPECT_FALSE(AnnotationState.Pending());
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Entries()[0], WriteAnnotationEntry(tlLine, 1000, 4000, 5000, 4000, "_"));
  const auto moved = PointsOf(Entries()[1]);
  EXPECT_NEAR(moved[0], first[0] + 20, 1);
  EXPECT_NEAR(moved[1], first[1] + 30, 1);
  // The old place shows the image again.
  const QImage after = Shot();
  EXPECT_EQ(before.pixel(x, y), Rgb(ColorToRGB(colAnnotation)));
  // Grey here proves that the line left its old place, and the full redraw below must give the
  // same pixel, so the picture after the drag agrees with the stored entries.
  EXPECT_TRUE(IsGrey(after.pixel(x, y)));
  EXPECT_EQ(after.pixel(x + 20, moved[1]), Rgb(ColorToRGB(colAnnotation)));
  v->RedrawViewport();
  EXPECT_EQ(Shot().pixel(x, y), after.pixel(x, y));
  // A release within a few pixels of the press is a click: the entry follows the mouse.
  Click(x + 20, moved[1] + 2);
  EXPECT_TRUE(AnnotationState.Pending());
  EXPECT_EQ(AnnotationState.Selected, 1);
}

TEST_F(PickingTest, APickAndAClickWithoutAMoveLeavesTheEntryWhereItWas) {
  // The pick has to clear this offset, or the second click would put the line down 30 pixels away
  // in both directions. The comparison below is exact: an unmoved entry must keep its stored
  // numbers without a rounding through panel pixels.
  AnnotationState.MoveOffset = POINT{30, 30};  // left over from an earlier gesture
  const auto first = PointsOf(Entries()[1]);
  Click(first[0] + 40, first[1]);
  EXPECT_EQ(AnnotationState.Selected, 1);
  Click(first[0] + 40, first[1]);
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Entries()[1], WriteAnnotationEntry(tlLine, 1000, 4000, 5000, 4000, "_"));
}

TEST_F(PickingTest, AnEmptyPickEndsTheGestureAndKeepsTheCursor) {
  Click(280, 280);
  EXPECT_FALSE(AnnotationState.Pending());
  EXPECT_EQ(AnnotationState.Selected, -1);
  EXPECT_FALSE(AnnotationState.SnapshotPending);
  EXPECT_EQ(P()->Cursor(), crCross);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(PickingTest, AMovedDensityIsMeasuredAgainAndAnOpenAngleStaysOpen) {
  Entries() = {WriteAnnotationEntry(tlDensity, 2000, 2000, 3000, 3000, "1" + Sep + "2" + Sep + "3"),
               WriteAnnotationEntry(tlAngle, 1000, 5000, 5000, 5000, "_")};
  v->RedrawViewport();
  const auto density = PointsOf(Entries()[0]);
  // Picks the figure by the middle of its top side.
  Click((density[0] + density[2]) / 2, density[1]);
  ASSERT_EQ(AnnotationState.Selected, 0);
  SendMove(P(), (density[0] + density[2]) / 2 + 5, density[1] + 5);
  Click((density[0] + density[2]) / 2 + 5, density[1] + 5);
  int32_t x1, y1, x2, y2;
  std::string text;
  // The move puts the density at index 1 and leaves the angle at 0, which is why the angle is
  // picked from Entries()[0] next.
  EXPECT_EQ(v->ParseAnnotation(Entries()[1], x1, y1, x2, y2, text), tlDensity);
  int32_t lo, hi, mean;
  v->ParseDensityValues(text, lo, hi, mean);
  EXPECT_GE(lo, 100);  // the grey CT's values, not "1, 2, 3"
  EXPECT_LE(hi, 106);

  const auto angle = PointsOf(Entries()[0]);
  Click(angle[0] + 30, angle[1]);
  ASSERT_EQ(AnnotationState.Selected, 0);
  SendMove(P(), angle[0] + 30, angle[1] - 20);
  Click(angle[0] + 30, angle[1] - 20);
  EXPECT_EQ(v->ParseAnnotation(Entries()[1], x1, y1, x2, y2, text), tlAngle);
  // An open angle has no second leg to shift or measure, so its text must stay "_" while its first
  // leg moves.
  EXPECT_EQ(text, "_");
}

TEST_F(PickingTest, DeleteRemovesThePickedEntryOfThePickedImageAndShowsItGone) {
  const auto first = PointsOf(Entries()[0]);
  const QImage before = Shot();
  Click(first[0] + 40, first[1]);
  // Drops the calls recorded so far, so the comparison below sees what the Delete key alone
  // caused: exactly one refresh.
  form->calls.clear();
  Key(Qt::Key_Delete);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0], WriteAnnotationEntry(tlLine, 1000, 4000, 5000, 4000, "_"));
  EXPECT_EQ(form->calls, std::vector<std::string>{"refresh 0 1 1"});
  EXPECT_NE(Shot().pixel(first[0] + 40, first[1]), before.pixel(first[0] + 40, first[1]));
  EXPECT_EQ(AnnotationState.Selected, -1);
  EXPECT_FALSE(AnnotationState.Pending());
  EXPECT_EQ(P()->Cursor(), crCross);
  // Delete with nothing picked does nothing.
  Key(Qt::Key_Delete);
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(PickingTest, DeleteAfterScrollingStillRemovesFromThePickedImage) {
  LoadSeries(2, {GreyCt(64), GreyCt(64)});
  form->Store.ImageRecords(2, 1)->Annotations = {WriteAnnotationEntry(tlLine, 1000, 2000, 5000, 2000, "_")};
  // Both images carry the same entry, so a Delete aimed at the image now shown would succeed too
  // and be noticed only by which list shrinks.
  form->Store.ImageRecords(2, 2)->Annotations = {WriteAnnotationEntry(tlLine, 1000, 2000, 5000, 2000, "_")};
  v->FSeriesSlot = 2;
  v->UpdateScrollBar();
  v->RedrawViewport();
  // The middle of the line from (1000, 2000) to (5000, 2000), converted in place to panel pixels
  // for the click.
  int32_t x = 3000, y = 2000;
  MakeImageView(*form->Store.ImageRecords(2, 1), *form->Store.HeaderInfos(2, 1), P()->Width(), P()->Height())
      .ToScreen(x, y);
  Click(x, y);
  ASSERT_EQ(AnnotationState.Selected, 0);
  v->ScrollBar1->SetPosition(1);  // image 2 in the panel now
  Key(Qt::Key_Delete);
  EXPECT_TRUE(form->Store.ImageRecords(2, 1)->Annotations.empty());
  EXPECT_EQ(form->Store.ImageRecords(2, 2)->Annotations.size(), 1u);
  // An index beyond the list removes nothing.
  AnnotationState.Slot = 2;
  AnnotationState.Image = 2;
  AnnotationState.Selected = 4;
  Key(Qt::Key_Delete);
  EXPECT_EQ(form->Store.ImageRecords(2, 2)->Annotations.size(), 1u);
}

TEST_F(PickingTest, ReleasingTheImagesEndsAPendingMove) {
  Record().Active = 1;
  const auto first = PointsOf(Entries()[0]);
  Click(first[0] + 40, first[1]);
  ASSERT_EQ(AnnotationState.Selected, 0);
  Key(Qt::Key_U, QString(QChar(0x15)), Qt::ControlModifier);  // the image goes
  // The pending move refers to an entry of an image the viewport no longer shows, so it has to end
  // together with the release.
  EXPECT_FALSE(AnnotationState.Pending());
  EXPECT_EQ(AnnotationState.Selected, -1);
  EXPECT_EQ(v->FSeriesSlot, kEmptySlot);
}

}  // namespace
