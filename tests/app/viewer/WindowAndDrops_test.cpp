// What the user sees of the core's window application and drops on real viewports:
// the drop frame, a series exchanged into another viewport, a narrow window and an
// inverted image, and the drag picture of a series.
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "Dragdropform.h"
#include "ImageTransforms.h"
#include "TCanvas.h"
#include "TElTree.h"
#include "ViewportTestSupport.h"

namespace {

// Queued messages are delivered while the tables still point at the viewports. The global tables
// and the busy flag are then reset before the base class tears down, so that no pointer or state
// of one test reaches the next.
class ViewportDrops : public ViewportTest {
protected:
  void TearDown() override {
    Application->ProcessMessages();
    ViewportTable.fill(nullptr);
    ControlTable.fill(nullptr);
    SeriesBusy = false;
    ViewportTest::TearDown();
  }
  // White pixels of the frame column of panel 1 (the panel sits at (1, 1)).
  static int FrameWhites(TFORM_MAIN* v) {
    const QImage shot = Grab(v);
    int whites = 0;
    // Column 2 of the grab is the second column of the panel. The mask drops the alpha byte, and
    // ten rows at each end are left out, so a grab 302 pixels high counts rows 10 to 291.
    for (int y = 10; y < shot.height() - 10; ++y) whites += (shot.pixel(2, y) & 0xFFFFFF) == 0xFFFFFF;
    return whites;
  }
  // Two viewports of the first monitor side by side: the first shows slot 0, the
  // second nothing.
  std::pair<TFORM_MAIN*, TFORM_MAIN*> TwoViewports() {
    TFORM_MAIN* a = MakeViewport(302, 302, 1, 0, 0, 0);
    // Placed at x = 400, so a drag point at 400 + 100 falls into this viewport and one at 100 into
    // the first.
    TFORM_MAIN* b = MakeViewport(302, 302, 1, 199, 400, 0);
    ViewportTable[0] = a;
    ViewportTable[1] = b;
    a->RedrawViewport();
    b->RedrawViewport();
    return {a, b};
  }
  // One channel is enough because the tests apply this to grey pixels. Reds from 40 to 215 count
  // as neither dark nor light.
  static bool Dark(QRgb c) { return qRed(c) < 40; }
  static bool Light(QRgb c) { return qRed(c) > 215; }
};

TEST_F(ViewportDrops, HoveredViewportShowsTheWhiteDottedDropFrame) {
  LoadSeries(0, {GreyCt(64)});
  auto [a, b] = TwoViewports();
  EXPECT_EQ(FrameWhites(a), 0);

  form->HandleDragMessage(100, 100, DragCodeImageMoved);
  EXPECT_GT(FrameWhites(a), 40);
  EXPECT_EQ(FrameWhites(b), 0);

  // No drop comes between the two moves: the frame has to leave the first viewport as soon as the
  // point enters the second. The two moves also cover both the image and the series code.
  form->HandleDragMessage(400 + 100, 100, DragCodeSeriesMoved);
  EXPECT_EQ(FrameWhites(a), 0);
  EXPECT_GT(FrameWhites(b), 40);
}

TEST_F(ViewportDrops, DroppedImageBringsItsSeriesIntoTheTargetPanels) {
  // Two images, so that the record with the dragged number 2 exists and can become the active one.
  LoadSeries(0, {GreyCt(64), GreyCt(64)});
  auto [a, b] = TwoViewports();
  ASSERT_TRUE(IsGrey(PanelImage(a, 1).pixel(150, 150)));
  ASSERT_TRUE(IsBlack(PanelImage(b, 1).pixel(150, 150)));

  auto* picture = new TForm(nullptr);
  picture->Tag = 2;
  form->DragOriginViewport = a;
  form->DragImageWindow = picture;
  // The move has to come first because it fixes the target. The drop itself carries (0, 0), which
  // would lie in the first viewport, and yet the series must arrive in the second.
  form->HandleDragMessage(400 + 100, 100, DragCodeImageMoved);
  form->HandleDragMessage(0, 0, DragCodeImageDropped);
  Application->ProcessMessages();

  EXPECT_EQ(b->FSeriesSlot, 0);
  EXPECT_TRUE(IsGrey(PanelImage(b, 1).pixel(150, 150)));
  // The drop is an exchange: the target showed nothing before, so the origin turns black.
  EXPECT_TRUE(IsBlack(PanelImage(a, 1).pixel(150, 150)));
  EXPECT_EQ(Record(0, 2).Active, 1);
  EXPECT_EQ(FrameWhites(b), 0);
}

TEST_F(ViewportDrops, NarrowWindowChangesTheGreysAndAnInvertedImageStaysInverted) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(302, 302, 1, 0, 0, 0);
  ViewportTable[0] = v;
  form->current = v;
  v->RedrawViewport();
  const QImage wide = PanelImage(v, 1);
  const int y = 150;
  int darkBefore = 0, lightBefore = 0;
  // Counts along one row, 180 pixels from x = 60 to 239. With the initial window all of them are
  // mid greys, which makes the later counts meaningful.
  for (int x = 60; x < 240; ++x) {
    darkBefore += Dark(wide.pixel(x, y));
    lightBefore += Light(wide.pixel(x, y));
  }
  EXPECT_EQ(darkBefore + lightBefore, 0);

  form->ApplyWindowToSeries(4, 103);
  const QImage narrow = PanelImage(v, 1);
  int dark = 0, light = 0;
  for (int x = 60; x < 240; ++x) {
    dark += Dark(narrow.pixel(x, y));
    light += Light(narrow.pixel(x, y));
  }
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 20);

  InvertImage(form->Store, 0, 1);
  // Applying the same window again recomputes the greys after the inversion, and this step must
  // not undo it.
  form->ApplyWindowToSeries(4, 103);
  const QImage inverted = PanelImage(v, 1);
  // Compares pixel by pixel with the narrow picture. Mid greys are skipped, since their inverse is
  // neither dark nor light.
  for (int x = 60; x < 240; ++x) {
    if (Dark(narrow.pixel(x, y))) {
      EXPECT_TRUE(Light(inverted.pixel(x, y))) << x;
    }
    if (Light(narrow.pixel(x, y))) {
      EXPECT_TRUE(Dark(inverted.pixel(x, y))) << x;
    }
  }
}

TEST_F(ViewportDrops, SeriesDragPictureShowsThumbnailNumberDescriptionAndCount) {
  TElTree tree(nullptr);
  // Set before the item gets its key, so that the key is released when the item is deleted.
  tree.OnItemDeletion = [](TObject*, TElTreeItem* deleted) { FreeItemKey(deleted); };
  TElTreeItem* item = tree.Items()->AddItem(nullptr);
  const std::string sep = kBrowserKeySeparator;
  // The two separators after the 7 enclose an empty field, which keeps the following fields in
  // their places.
  SetItemKey(item, "P" + sep + "Doe" + sep + "S" + sep + "01.01.2020" + sep + "CT" + sep + "7" + sep + sep + "1.2.3" +
                       sep + "Thorax" + sep + "1" + sep,
             0);
  TBitmap* thumbnail = item->MainStyle()->Picture();
  thumbnail->SetSize(50, 50);
  thumbnail->Canvas()->Brush->SetColor(clRed);
  thumbnail->Canvas()->FillRect(TRect(0, 0, 50, 50));
  TDragForm drag(nullptr);
  form->DrawSeriesThumbnail(drag.Image1, item, &tree);
  drag.Show();
  Application->ProcessMessages();
  const QImage shot = drag.Widget()->grab().toImage();
  // Column 206 is read below, so the picture needs at least 207 columns.
  ASSERT_GE(shot.width(), 207);
  EXPECT_EQ(shot.pixel(20, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shot.pixel(150, 48) & 0xFFFFFF, 0x397171u);
  EXPECT_EQ(shot.pixel(206, 25) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shot.pixel(100, 51) & 0xFFFFFF, 0xFFFFFFu);
  int letters = 0;
  // The area lies right of the 50 pixel thumbnail and inside the white border. Every pixel that
  // differs from the background counts as text, so this shows that something is written, not what
  // it says.
  for (int y = 4; y < 46; ++y)
    for (int x = 55; x < 200; ++x) letters += (shot.pixel(x, y) & 0xFFFFFF) != 0x397171u;
  EXPECT_GT(letters, 30);
  tree.Items()->Clear();
}

}  // namespace
