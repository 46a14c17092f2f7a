// The interaction tool of the viewports: the cursor of each tool over every
// panel and on the screen, and what a mouse-up ends.
#include "ViewportTestSupport.h"

#include "TPanel.h"
#include "UiTestHelpers.h"

#include <QGuiApplication>

#include <ostream>

namespace {

// Builds viewports on slot 199, into which nothing is loaded here, so the panels take cursors and
// mouse events without an image. One half sets tools through SetTool and reads the cursor back
// from three places: the panels, Screen and Qt's override cursor. The other half sends a mouse
// release to a panel and checks the drag origins, the drag flags and the calls the recording main
// window noted. CurrentTool and the drag origins are globals shared by the viewports, so a test
// that changes the tool puts tlNormal back before it ends.
struct ToolCursor {
  const char* name;
  int32_t tool;
  TCursor cursor;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the bytes of the struct.
void PrintTo(const ToolCursor& c, std::ostream* os) { *os << c.name; }

class ToolCursors : public ViewportTest, public testing::WithParamInterface<ToolCursor> {};

TEST_P(ToolCursors, EveryPanelShowsTheToolsCursorAndTheScreenTheDefault) {
  TFORM_MAIN* v = MakeViewport(300, 300, 9, 199);
  v->SetTool(GetParam().tool);
  EXPECT_EQ(CurrentTool, GetParam().tool);
  for (int32_t n = 1; n <= kImagePanels; ++n) EXPECT_EQ(v->ImagePanel(n)->Cursor(), GetParam().cursor) << n;
  // The tool's cursor belongs to the panels alone. A cursor set on Screen would show over the
  // whole application, so it must stay at the default and Qt must hold no override.
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // CurrentTool outlives the viewport and the fixture's TearDown does not reset it.
  v->SetTool(tlNormal);
}

// Twelve tools have a cursor number of their own, 20 to 31 with none used twice, and the last four
// share crCross. The row's name becomes the end of the test's name, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolCursors,
    testing::Values(ToolCursor{"normal", tlNormal, 22}, ToolCursor{"zoom_in", tlZoomIn, 20},
                    ToolCursor{"zoom_out", tlZoomOut, 21}, ToolCursor{"pan", tlPan, 23},
                    ToolCursor{"line", tlLine, 24}, ToolCursor{"circle", tlCircle, 25},
                    ToolCursor{"rectangle", tlRectangle, 26}, ToolCursor{"distance", tlDistance, 30},
                    ToolCursor{"text", tlText, 29}, ToolCursor{"arrow", tlArrow, 27},
                    ToolCursor{"angle", tlAngle, 28}, ToolCursor{"density", tlDensity, 31},
                    ToolCursor{"drag_zoom", tlDragZoom, crCross}, ToolCursor{"magnifier", tlMagnifier, crCross},
                    ToolCursor{"adjust_edges", tlAdjustEdges, crCross},
                    ToolCursor{"select_annotation", tlSelectAnnotation, crCross}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewportTest, HidingTheCursorOverOnePanelOrAllAndShowingItOnceAgain) {
  TFORM_MAIN* v = MakeViewport(300, 300, 5, 199);
  v->SetTool(tlLine);
  // -1 with a panel: that panel alone, the tool stays.
  v->SetTool(-1, v->ImagePanel(3));
  // -1 is a request to hide and is not stored, so the line tool is still there to return to.
  EXPECT_EQ(CurrentTool, tlLine);
  EXPECT_EQ(v->ImagePanel(3)->Cursor(), crNone);
  EXPECT_EQ(v->ImagePanel(2)->Cursor(), 24);
  EXPECT_EQ(Screen->Cursor(), crDefault);

  // -1 without a panel: the screen and every panel, as the magnifier does on
  // every move; one show brings the cursor back.
  for (int k = 0; k < 3; ++k) v->SetTool(-1);
  EXPECT_EQ(CurrentTool, tlLine);
  EXPECT_EQ(Screen->Cursor(), crNone);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
  for (int32_t n = 1; n <= kImagePanels; ++n) EXPECT_EQ(v->ImagePanel(n)->Cursor(), crNone) << n;
  v->SetTool(tlMagnifier);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // Qt stacks override cursors, and each one pushed needs its own restore. Three hides followed by
  // a single show leave null only if the repeated hides did not pile up: three pushes and one
  // restore would leave two blank cursors.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(v->ImagePanel(1)->Cursor(), crCross);

  // A number that names no tool is stored, shows the default screen cursor and
  // leaves the panels alone.
  v->SetTool(20);
  EXPECT_EQ(CurrentTool, 20);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // This is still the cross the magnifier set above; number 20 as a tool is not mistaken for
  // cursor 20.
  EXPECT_EQ(v->ImagePanel(1)->Cursor(), crCross);
  v->SetTool(tlNormal);
}

TEST_F(ViewportTest, OnlyTheViewportSetGivesItsPanelsTheCursor) {
  TFORM_MAIN* a = MakeViewport(200, 200, 1, 199);
  TFORM_MAIN* b = MakeViewport(200, 200, 1, 199, 220);
  a->SetTool(tlPan);
  EXPECT_EQ(CurrentTool, tlPan);
  EXPECT_EQ(a->ImagePanel(1)->Cursor(), 23);
  // The tool is global but the cursors are not: b keeps 22, the normal cursor its constructor gave
  // it, until SetTool is called on b itself.
  EXPECT_EQ(b->ImagePanel(1)->Cursor(), 22);
  // The core reaches it through its view of a viewport.
  static_cast<IViewport*>(b)->SetTool(tlAngle);
  EXPECT_EQ(b->ImagePanel(1)->Cursor(), 28);
  a->SetTool(tlNormal);
}

// One row of the mouse-up table: keeps tells whether the shared zoom and window origins survive
// the release under that tool.
struct MouseUpCase {
  const char* name;
  int32_t tool;
  bool keeps;
};
void PrintTo(const MouseUpCase& c, std::ostream* os) { *os << c.name; }

class MouseUpOrigins : public ViewportTest, public testing::WithParamInterface<MouseUpCase> {};

TEST_P(MouseUpOrigins, ToolsFourToSevenKeepTheDragOriginsAndTheOthersClearThem) {
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 199);
  // The global is written directly, so that nothing SetTool does besides storing the number takes
  // part. The origins below get values that differ from each other and from 0, so a cleared or
  // swapped one shows.
  CurrentTool = GetParam().tool;
  ZoomDragStartX = 12;
  ZoomDragStartY = 34;
  ZoomDragStartZoom = 5000;
  WindowDragOrigin = POINT{56, 78};
  v->FDragStartX = v->FDragStartY = 40;
  SendRelease(v->ImagePanel(1), 50, 60);
  // The viewport's own drag start goes back to -1, its value for no drag, under both kinds of
  // tool; only the shared origins depend on the tool.
  EXPECT_EQ(v->FDragStartX, -1);
  EXPECT_EQ(v->FDragStartY, -1);
  if (GetParam().keeps) {
    EXPECT_EQ(ZoomDragStartX, 12);
    EXPECT_EQ(ZoomDragStartY, 34);
    EXPECT_EQ(ZoomDragStartZoom, 5000);
    EXPECT_EQ(WindowDragOrigin.x, 56);
  } else {
    EXPECT_EQ(ZoomDragStartX, 0);
    EXPECT_EQ(ZoomDragStartY, 0);
    EXPECT_EQ(ZoomDragStartZoom, 0);
    EXPECT_EQ(WindowDragOrigin.x, 0);
    EXPECT_EQ(WindowDragOrigin.y, 0);
  }
  CurrentTool = tlNormal;
}

INSTANTIATE_TEST_SUITE_P(Table, MouseUpOrigins,
                         testing::Values(MouseUpCase{"normal", tlNormal, false}, MouseUpCase{"pan", tlPan, false},
                                         MouseUpCase{"line", tlLine, true}, MouseUpCase{"circle", tlCircle, true},
                                         MouseUpCase{"rectangle", tlRectangle, true},
                                         MouseUpCase{"distance", tlDistance, true},
                                         MouseUpCase{"text", tlText, false},
                                         MouseUpCase{"drag_zoom", tlDragZoom, false},
                                         MouseUpCase{"select_annotation", tlSelectAnnotation, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewportTest, MouseUpAsksTheCoordinatorToEndTheDragsOfEveryViewport) {
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 199);
  TFORM_MAIN* other = MakeViewport(200, 200, 1, 199, 220);
  // A drag zoom or an edge drag counts as running, so the coordinator's
  // forwarded move reaches that viewport and ends it.
  EXPECT_FALSE(other->AnyDragRunning());
  // Each flag is raised alone and lowered before the next. If one stayed up, it would hide that
  // AnyDragRunning overlooks a later one.
  for (uint8_t TFORM_MAIN::*flag : {&TFORM_MAIN::FZoomDrag, &TFORM_MAIN::FEdgeDrag, &TFORM_MAIN::FMagnifierDrag,
                                    &TFORM_MAIN::FPanDrag, &TFORM_MAIN::FWindowDrag,
                                    &TFORM_MAIN::FScoutWindowDrag}) {
    other->*flag = 1;
    EXPECT_TRUE(static_cast<IViewport*>(other)->AnyDragRunning());
    other->*flag = 0;
  }
  // Drops whatever making the viewports recorded, so the list holds the release alone.
  form->calls.clear();
  SendRelease(v->ImagePanel(1), 10, 10);
  // The recorder writes plain "propagate" when the origin is null. A viewport passed as origin
  // would be recorded as "propagate from a viewport".
  EXPECT_EQ(form->calls, std::vector<std::string>{"propagate"});
}

TEST_F(ViewportTest, ThePanClampRaisesTheViewportsFlagAndACentredImageClearsIt) {
  TFORM_MAIN* v = MakeViewport(300, 300, 1, 199);
  // Pans are kept relative to the panel's size, hence PercentTo. The centred image starts at (300
  // - 189) / 2 = 55, and a negative pan moves it right, so -400 would put its left edge at 455,
  // outside the 300 pixel panel. The clamp brings the edge back to about 240; the 1 pixel
  // tolerance below covers rounding in the conversion.
  int32_t panX = PercentTo(-400, 300), panY = 0;
  v->ClampPan(panX, panY, 0, 37, 300, 300, 512, 512);
  EXPECT_TRUE(v->FPanClamped);
  // The left edge now lies a fifth of the width inside the panel (189 pixels
  // wide at 37 %).
  EXPECT_NEAR((300 - 189) / 2 - PercentOf(panX, 300), 300 - 60, 1);
  panX = panY = 0;
  v->ClampPan(panX, panY, 0, 37, 300, 300, 512, 512);
  // ClampPan sets the flag anew in both directions, so it describes the latest call and does not
  // have to be lowered by the caller.
  EXPECT_FALSE(v->FPanClamped);
}

}  // namespace
