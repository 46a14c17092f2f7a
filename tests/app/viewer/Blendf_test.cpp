// The compare tool: its two viewports, the first show, the blend of both modes as
// pixels of the result image, and the core's calls into it.
#include "Blendf.h"
#include "FormTables.h"
#include "SlideBar.h"
#include "TPanel.h"
#include "TScrollBar.h"
#include "ViewportTestSupport.h"
#include "wBtn2.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

// A uniform grey: a window so wide that the seven stored values show one grey.
dicomfiles::Image UniformGrey(int32_t grey) {
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  // Inverts the window below: centre 0 and width 4001 spread 4000 stored values over 255 greys.
  // Grey 200 gives (200 / 255 - 0.5) x 4000 = 1137, and grey 100 gives -431. One grey step is
  // about 16 stored values, more than the seven neighbouring values span.
  image.value = static_cast<int32_t>(std::lround((grey / 255.0 - 0.5) * 4000.0));
  image.centre = "0";
  image.width = "4001";
  return image;
}

struct BlendCall {
  int x, y, width, height, xSrc, ySrc, wSrc, hSrc;
  BLENDFUNCTION blend;
};
// A global, because the recording function is installed as a plain function pointer and has no
// object to write to. A test clears it before the calls it wants to count.
std::vector<BlendCall> RecordedBlends;

BOOL RecordingAlphaBlend(HDC, int x, int y, int width, int height, HDC, int xSrc, int ySrc, int wSrc, int hSrc,
                         BLENDFUNCTION blend) {
  // Nothing is drawn; the call is noted and reported as successful.
  RecordedBlends.push_back({x, y, width, height, xSrc, ySrc, wSrc, hSrc, blend});
  return TRUE;
}

class CompareToolTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    form->blend = true;
    form->RenderLib.BindPlatformEntries();
    // The constructor enters the two compare viewports in slots 21 and 22 itself, while the tool's
    // own slot 16 is filled here.
    tool = new TBlendForm(nullptr);
    ControlTable[16] = tool;
  }
  void TearDown() override {
    // Deleting the tool must also empty its table slots, which the next lines check. When a test
    // has already freed the tool and set the pointer to null, the delete does nothing.
    delete tool;
    EXPECT_EQ(ControlTable[16], nullptr);
    EXPECT_EQ(ControlTable[21], nullptr);
    ViewportTest::TearDown();
  }
  // The cast is unchecked, so the entry must be 21 or 22; slot 16 holds the tool, which is another
  // class.
  TFORM_MAIN* vp(size_t entry) { return static_cast<TFORM_MAIN*>(ControlTable[entry]); }
  // Grey 200 in compare viewport 1, grey 100 in viewport 2, three images each.
  void ShowGreySeries() {
    LoadSeries(0, {UniformGrey(200), UniformGrey(200), UniformGrey(200)});
    LoadSeries(2, {UniformGrey(100), UniformGrey(100), UniformGrey(100)});
    // The slots are assigned before Show, so the first paint already has images, and the message
    // loop then lets that paint and its blend happen.
    vp(21)->FSeriesSlot = 0;
    vp(22)->FSeriesSlot = 2;
    tool->Show();
    Application->ProcessMessages();
  }
  // The result image is 416 pixels on a side, so this is its centre.
  QRgb Result() const { return tool->CompareResultImage->Picture()->Bitmap()->Image().pixel(208, 208); }
  static QRgb PanelCentre(TFORM_MAIN* v) {
    const QImage image = PanelImage(v, 1);
    return image.pixel(image.width() / 2, image.height() / 2);
  }
  TBlendForm* tool = nullptr;
};

TEST_F(CompareToolTest, ConstructionFillsSlotsAndStartsInCrossFade) {
  for (size_t entry : {21, 22}) {
    TFORM_MAIN* v = vp(entry);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Owner(), tool);
    EXPECT_EQ(v->FSeriesSlot, 199);
    EXPECT_EQ(v->FCompareMember, 1);
    EXPECT_EQ(v->FBlendSource, 1);
    EXPECT_EQ(v->FPlacement, (std::array<int32_t, 4>{2, 2, 200, 200}));
  }
  EXPECT_EQ(vp(21)->Parent(), tool->VP1_Back);
  EXPECT_EQ(vp(22)->Parent(), tool->VP2_Back);
  EXPECT_TRUE(tool->wkRadioButton2->Checked());
  EXPECT_FALSE(tool->wkRadioButton1->Checked());
  EXPECT_TRUE(tool->Panel2->Visible());
  EXPECT_FALSE(tool->Panel1->Visible());
  EXPECT_EQ(tool->wSlideBar3->Value(), 12);
  EXPECT_TRUE(tool->cbSyncAlphaBlend->Checked());
  EXPECT_FALSE(tool->FShownOnce);
  EXPECT_EQ(tool->CompareResultImage->BoundsRect(), TRect(2, 2, 418, 418));
  // A blend before the first show: the panels hold no picture yet, the result stays black.
  form->ReapplyBlendSlider();
  EXPECT_TRUE(IsBlack(Result()));
}

TEST_F(CompareToolTest, FirstShowSetsUpTheViewportsOnce) {
  // These two differ from viewport to viewport, so the checks below can tell that the first show
  // leaves them alone while it turns scale, orientation, scout and text off.
  vp(21)->FShowHistogram = 1;
  vp(22)->FShowButtons = 0;
  ShowGreySeries();
  EXPECT_TRUE(tool->FShownOnce);
  for (size_t entry : {21, 22}) {
    TFORM_MAIN* v = vp(entry);
    EXPECT_EQ(v->FLayout, 1);
    EXPECT_EQ(v->BoundsRect(), TRect(2, 2, 202, 202));
    EXPECT_EQ(v->FShowScale + v->FShowOrientation + v->FScoutInImage + v->FShowText, 0);
    // Above the histogram that viewport 21 draws along the panel's lower part.
    const QImage panel = PanelImage(v, 1);
    EXPECT_TRUE(IsGrey(panel.pixel(panel.width() / 2, panel.height() / 5))) << entry;
  }
  EXPECT_EQ(vp(21)->FShowHistogram, 1);
  EXPECT_EQ(vp(21)->FShowButtons, 1);
  EXPECT_EQ(vp(22)->FShowButtons, 0);
  // The viewports painted: the result already shows their blend.
  EXPECT_FALSE(IsBlack(Result()));

  // Both settings differ from what the first show sets, so a setup that ran again on the second
  // Show would undo them.
  vp(21)->FShowScale = 1;
  vp(21)->ArrangeImagePanels(2);
  tool->Hide();
  tool->Show();
  EXPECT_EQ(vp(21)->FShowScale, 1);
  EXPECT_EQ(vp(21)->FLayout, 2);
}

struct BlendCase {
  const char* name;
  bool both;  // "beide Viewports", else "1 zu 2"
  int s1, s2, s3;
  int expected;
};
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class CompareBlend : public CompareToolTest, public testing::WithParamInterface<BlendCase> {};

TEST_P(CompareBlend, ResultIsTheSumOfTheShares) {
  const BlendCase& c = GetParam();
  ShowGreySeries();
  // The sources are checked first, so a wrong sum below points to the blending and not to the
  // images.
  ASSERT_NEAR(qRed(PanelCentre(vp(21))), 200, 1);
  ASSERT_NEAR(qRed(PanelCentre(vp(22))), 100, 1);
  (c.both ? tool->wkRadioButton1 : tool->wkRadioButton2)->SetChecked(true);
  // All three sliders are set in either mode, though cross-fade uses the third and the other mode
  // the first two.
  tool->wSlideBar1->SetValue(c.s1);
  tool->wSlideBar2->SetValue(c.s2);
  tool->wSlideBar3->SetValue(c.s3);
  form->ReapplyBlendSlider();
  const QRgb result = Result();
  EXPECT_NEAR(qRed(result), c.expected, 1);
  EXPECT_EQ(qRed(result), qGreen(result));
  EXPECT_EQ(qRed(result), qBlue(result));
}

// A share is slider x 10 of 255, and in cross-fade the first viewport gets 25 minus the slider.
// The middle case is 200 x 130 / 255 + 100 x 120 / 255 = 102 + 47 = 149. In the other mode both
// sliders at 12 give 94 + 47 = 141, and both at 25 give 196 + 98 = 294, cut off at 255.
INSTANTIATE_TEST_SUITE_P(Modes, CompareBlend,
                         testing::Values(BlendCase{"cross_fade_middle", false, 12, 12, 12, 149},
                                         BlendCase{"cross_fade_first_only", false, 12, 12, 0, 196},
                                         BlendCase{"cross_fade_second_only", false, 12, 12, 25, 98},
                                         BlendCase{"both_at_zero", true, 0, 0, 12, 0},
                                         BlendCase{"both_half", true, 12, 12, 12, 141},
                                         BlendCase{"both_full_saturates", true, 25, 25, 12, 255}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CompareToolTest, ModeSwitchShowsItsSlidersAndBlendsInIt) {
  ShowGreySeries();
  tool->wSlideBar1->SetValue(25);
  tool->wSlideBar2->SetValue(0);
  tool->wkRadioButton1->SetChecked(true);
  EXPECT_TRUE(tool->Panel1->Visible());
  EXPECT_FALSE(tool->Panel2->Visible());
  // No blend is asked for here: switching the mode must redraw the result by itself. Slider 25
  // gives 200 x 250 / 255 = 196, and the second viewport adds nothing at 0.
  EXPECT_NEAR(qRed(Result()), 196, 1);
  tool->wkRadioButton2->SetChecked(true);
  EXPECT_FALSE(tool->Panel1->Visible());
  EXPECT_TRUE(tool->Panel2->Visible());
  EXPECT_NEAR(qRed(Result()), 149, 1);
}

TEST_F(CompareToolTest, BlendCallsAndMissingEntry) {
  ShowGreySeries();
  form->RenderLib.Entries.AlphaBlend = &RecordingAlphaBlend;
  RecordedBlends.clear();
  form->ReapplyBlendSlider();
  ASSERT_EQ(RecordedBlends.size(), 2u);
  const int pw = vp(21)->ImagePanel(1)->Width();
  const int ph = vp(21)->ImagePanel(1)->Height();
  for (size_t k = 0; k < 2; ++k) {
    const BlendCall& call = RecordedBlends[k];
    // The target reaches 5 pixels past each edge of the 416 pixel result, 416 + 10 = 426, and the
    // source is the whole panel.
    EXPECT_EQ((std::array<int, 8>{call.x, call.y, call.width, call.height, call.xSrc, call.ySrc, call.wSrc,
                                  call.hSrc}),
              (std::array<int, 8>{-5, -5, 426, 426, 0, 0, pw, ph}));
    EXPECT_EQ(call.blend.BlendOp, AC_SRC_OVER);
    EXPECT_EQ(call.blend.BlendFlags, 0);
    EXPECT_EQ(call.blend.AlphaFormat, AC_SRC_ALPHA);
  }
  // Viewport 1 first, at (25 - 12) x 10; viewport 2 at 12 x 10.
  EXPECT_EQ(RecordedBlends[0].blend.SourceConstantAlpha, 130);
  EXPECT_EQ(RecordedBlends[1].blend.SourceConstantAlpha, 120);

  // The shut-down empties slot 21 before it frees the tool: a blend meanwhile
  // blends what is left.
  TForm* first = ControlTable[21];
  ControlTable[21] = nullptr;
  RecordedBlends.clear();
  form->ReapplyBlendSlider();
  EXPECT_EQ(RecordedBlends.size(), 1u);
  // Put back so that the calls below and the tool's destruction find the slot filled again.
  ControlTable[21] = first;

  // Without the entry nothing is drawn: a black result stays black.
  form->RenderLib.Entries.AlphaBlend = nullptr;
  tool->CompareResultImage->Picture()->Bitmap()->Image().fill(Qt::black);
  // A slider change and a viewport's redraw both lead to a blend, so both are tried with the entry
  // missing.
  tool->wSlideBar3->SetValue(3);
  vp(22)->RedrawViewport();
  EXPECT_TRUE(IsBlack(Result()));
}

TEST_F(CompareToolTest, DragInACompareViewportWaitsForTheNextPaint) {
  ShowGreySeries();
  const int before = qRed(Result());
  vp(21)->FSeriesSlot = 2;  // now grey 100 as well
  // While this flag is set, the redraw changes the viewport but leaves the result as it was; the
  // same redraw with the flag cleared brings the blend up to date.
  vp(21)->FWindowDrag = 1;
  vp(21)->RedrawViewport();
  EXPECT_EQ(qRed(Result()), before);
  vp(21)->FWindowDrag = 0;
  vp(21)->RedrawViewport();
  // Both viewports now show grey 100, and the integer shares are 50 + 47 = 97, against 149 before.
  EXPECT_NEAR(qRed(Result()), 100 * 130 / 255 + 100 * 120 / 255, 1);
}

TEST_F(CompareToolTest, CloseKeepsSeriesAndScrollFollowsTheOtherViewport) {
  ShowGreySeries();
  // Three images give the positions 0 to 2, so this is the last image.
  vp(21)->ScrollBar1->SetPosition(2);
  form->SyncBlendScroll(vp(21));
  EXPECT_EQ(vp(22)->ScrollBar1->Position(), 2);
  // Not one of the tool's viewports: nothing.
  TFORM_MAIN* other = MakeViewport(100, 100, 1, 2);
  other->ScrollBar1->SetPosition(1);
  form->SyncBlendScroll(other);
  EXPECT_EQ(vp(21)->ScrollBar1->Position(), 2);

  tool->Label1Click(nullptr);
  EXPECT_FALSE(tool->Visible());
  EXPECT_EQ(vp(21)->FSeriesSlot, 0);
  EXPECT_EQ(vp(22)->FSeriesSlot, 2);
  // A hidden tool gives no scroll position.
  vp(21)->ScrollBar1->SetPosition(1);
  form->SyncBlendScroll(vp(21));
  EXPECT_EQ(vp(22)->ScrollBar1->Position(), 2);
}

}  // namespace

namespace {

// The main window's shut-down frees the compare viewports before their tool.
TEST_F(CompareToolTest, ShutDownFreesTheShownViewportsBeforeTheTool) {
  ShowGreySeries();
  vp(21)->FocusKeyList();
  Application->ProcessMessages();
  // The order matters: the tool owns both viewports, and freeing them first must leave it nothing
  // to free a second time when its turn comes.
  for (size_t entry : {21, 22, 16}) {
    TForm* window = ControlTable[entry];
    ASSERT_NE(window, nullptr) << entry;
    window->Close();
    // The slot is emptied before the delete, so code that runs during destruction does not find a
    // half-freed window in the table.
    ControlTable[entry] = nullptr;
    delete window;
  }
  // The loop has already deleted the tool through slot 16; without this, TearDown would delete it
  // again.
  tool = nullptr;
}

}  // namespace
