// The user palette window: each control writes its field into the active viewport
// and repaints it, the window is filled from a viewport, and what it leaves alone.
#include "Custpal.h"
#include "FormTables.h"
#include "SlideBar.h"
#include "ViewportTestSupport.h"
#include "wBtn2.h"
#include "wEdit.h"

namespace {

constexpr QRgb kMarker = 0xFF00FF00;  // a panel not painted since it was marked

// Seven columns, one stored value each (100 .. 106), shown as greys 0, 21, 63, 106, 148,
// 191 and 233.
dicomfiles::Image GreySteps() {
  dicomfiles::Image image;
  image.rows = image.columns = 7;
  image.centre = "104";
  image.width = "7";
  return image;
}

class PaletteWindowTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    LoadSeries(0, {GreySteps()});
    active = MakeViewport(200, 200, 1, 0);
    other = MakeViewport(200, 200, 1, 0, 220, 0);
    form->current = active;
    window = new TCustomPal(nullptr);
    ControlTable[19] = window;
    window->Show();
  }
  void TearDown() override {
    ControlTable[19] = nullptr;
    delete window;
    ViewportTest::TearDown();
  }
  static void Mark(TFORM_MAIN* v) { v->ImagePanel(1)->Picture()->Bitmap()->Image().fill(kMarker); }
  static bool Painted(TFORM_MAIN* v) { return PanelImage(v, 1).pixel(100, 100) != kMarker; }
  // The colour of the darkest column, and whether any pixel of the middle row has the colour.
  static QRgb Darkest(TFORM_MAIN* v) { return PanelImage(v, 1).pixel(10, 100); }
  static bool RowHas(TFORM_MAIN* v, QRgb colour) {
    const QImage image = PanelImage(v, 1);
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, 100) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
  }
  void ShowCrisp() {
    SmoothOn = 1e9f;  // seven pixels over the whole panel: no smoothing between them
    active->RedrawViewport();
  }
  TFORM_MAIN* active = nullptr;
  TFORM_MAIN* other = nullptr;
  TCustomPal* window = nullptr;
};

TEST_F(PaletteWindowTest, EachControlWritesItsFieldAndRepaintsTheActiveViewportOnly) {
  struct Step {
    const char* name;
    std::function<void()> change;
    std::function<bool()> written;
  };
  const Step steps[] = {
      {"custom palette", [&] { window->cbCustomPal->SetChecked(true); }, [&] { return !active->FStandardPalette; }},
      {"show mark", [&] { window->cbShowMark->SetChecked(true); }, [&] { return active->FShowMark == 1; }},
      {"start", [&] { window->wkColorComboBox1->SetColorValue(clRed); },
       [&] { return active->FCustomPalColors[0] == 0x0000FF; }},
      {"middle", [&] { window->wkColorComboBox2->SetColorValue(clLime); },
       [&] { return active->FCustomPalColors[1] == 0x00FF00; }},
      {"end", [&] { window->wkColorComboBox3->SetColorValue(clYellow); },
       [&] { return active->FCustomPalColors[2] == 0x00FFFF; }},
      {"mark colour", [&] { window->wkColorComboBox4->SetColorValue(clBlue); },
       [&] { return active->FCustomPalColors[3] == 0xFF0000; }},
      {"width", [&] { window->colWidth->SetValue(40); }, [&] { return active->FMarkWidth == 40; }},
      {"position", [&] { window->colPos->SetValue(60); }, [&] { return active->FMarkPos == 60; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Mark(active);
    Mark(other);
    step.change();
    EXPECT_TRUE(step.written());
    EXPECT_TRUE(Painted(active));
    EXPECT_FALSE(Painted(other));
  }
  EXPECT_EQ(other->FStandardPalette, 1);
  EXPECT_EQ(other->FMarkWidth, 10);
  EXPECT_EQ(other->FCustomPalColors[0], 0u);
}

TEST_F(PaletteWindowTest, CustomPaletteAndMarkShowInTheImage) {
  ShowCrisp();
  EXPECT_TRUE(IsBlack(Darkest(active)));
  window->wkColorComboBox1->SetColorValue(clRed);
  window->cbCustomPal->SetChecked(true);
  EXPECT_EQ(Darkest(active) & 0xFFFFFF, 0xFF0000u);  // red as a QRgb
  EXPECT_FALSE(RowHas(active, qRgb(0, 0, 255)));

  // Column 103 shows grey 106: the band rises to the mark colour at entry 96 + 11 - 1.
  window->wkColorComboBox4->SetColorValue(clBlue);
  window->colPos->SetValue(96);
  window->colWidth->SetValue(11);
  window->cbShowMark->SetChecked(true);
  EXPECT_TRUE(RowHas(active, qRgb(0, 0, 255)));
  window->cbShowMark->SetChecked(false);
  EXPECT_FALSE(RowHas(active, qRgb(0, 0, 255)));
}

TEST_F(PaletteWindowTest, NothingChangesWithoutAVisibleActiveViewportOrWhileUpdating) {
  const auto unchanged = [&] {
    return active->FStandardPalette == 1 && active->FMarkWidth == 10 && active->FMarkPos == 100;
  };
  form->current = nullptr;
  window->cbCustomPal->SetChecked(true);
  window->colWidth->SetValue(30);
  EXPECT_TRUE(unchanged());

  form->current = active;
  active->Hide();
  window->colPos->SetValue(50);
  window->cbCustomPal->SetChecked(false);
  EXPECT_TRUE(unchanged());

  active->Show();
  window->FUpdating = true;
  window->colPos->SetValue(70);
  window->cbCustomPal->SetChecked(true);
  EXPECT_TRUE(unchanged());
}

TEST_F(PaletteWindowTest, ShowViewportPaletteFillsTheWindow) {
  other->FStandardPalette = 0;
  other->FShowMark = 1;
  other->FCustomPalColors = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
  other->FMarkPos = 40;
  other->FMarkWidth = 22;
  // Filled from another viewport than the active one: the fill must not reach the active one.
  NEWDATAFORM->ShowViewportPalette(other);
  EXPECT_TRUE(window->cbCustomPal->Checked());
  EXPECT_TRUE(window->cbShowMark->Checked());
  EXPECT_EQ(window->wkColorComboBox1->ColorValue(), clRed);
  EXPECT_EQ(window->wkColorComboBox2->ColorValue(), clLime);
  EXPECT_EQ(window->wkColorComboBox3->ColorValue(), clBlue);
  EXPECT_EQ(window->wkColorComboBox4->ColorValue(), clYellow);
  EXPECT_EQ(window->colPos->Value(), 40);
  EXPECT_EQ(window->colWidth->Value(), 22);
  EXPECT_FALSE(window->FUpdating);
  EXPECT_EQ(active->FStandardPalette, 1);
  EXPECT_EQ(active->FMarkWidth, 10);

  // A hidden window is not filled.
  window->Hide();
  other->FMarkWidth = 5;
  NEWDATAFORM->ShowViewportPalette(other);
  EXPECT_EQ(window->colWidth->Value(), 22);
}

TEST_F(PaletteWindowTest, UnlistedColourAndOutOfRangePositionSurvive) {
  active->FCustomPalColors[1] = 0x123456;  // in no list of the boxes
  active->FMarkPos = 240;                  // beyond the slider's 230
  NEWDATAFORM->ShowViewportPalette(active);
  EXPECT_EQ(window->wkColorComboBox2->ItemIndex(), -1);
  EXPECT_EQ(window->colPos->Value(), 100);

  window->colWidth->SetValue(20);
  EXPECT_EQ(active->FMarkWidth, 20);
  EXPECT_EQ(active->FMarkPos, 240);
  // A change in the window once kept the unlisted colour's box as black.
  window->cbShowMark->SetChecked(true);
  EXPECT_EQ(active->FCustomPalColors[1], 0x123456u);
  EXPECT_EQ(active->FCustomPalColors[0], 0u);
}

}  // namespace
