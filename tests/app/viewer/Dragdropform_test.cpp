/*
 * Moves, hides and destroys a TDragForm and checks which messages reach the fixture's form. A move
 * message carries the window's new corner, a drop message 0, 0. Posted messages wait in the queue
 * until ProcessMessages runs, so the checks of drags and count follow that call.
 */
#include "Dragdropform.h"

#include "TImage.h"
#include "ViewerTestSupport.h"
#include "WinApi.h"

#include <gtest/gtest.h>

namespace {

using SeriesDragWindow = ViewerFormTest;

constexpr int kMoved = WM_DATAFORM_SERIESDRAG - WM_USER;
constexpr int kDropped = WM_DATAFORM_SERIESDROP - WM_USER;

TEST_F(SeriesDragWindow, PostsEveryMoveWhileShownAndOneDropWhenDeleted) {
  auto* drag = new TDragForm(nullptr);
  EXPECT_EQ(drag->BoundsRect(), TRect(0, 0, 207, 52));
  EXPECT_EQ(drag->Image1->BoundsRect(), TRect(0, 0, 207, 52));
  // Posts nothing, as the window is not shown yet: the first move recorded below is the one to
  // (100, 50).
  drag->SetBounds(10, 20, 207, 52);
  form->RenderLib.BindPlatformEntries();
  drag->Show();
  EXPECT_EQ(drag->AlphaBlendValue(), 180);
  drag->SetBounds(100, 50, 207, 52);
  // Left of and above the primary monitor the halves arrive signed.
  drag->SetBounds(-300, -20, 207, 52);
  Application->ProcessMessages();
  ASSERT_EQ(form->drags.size(), 2u);
  EXPECT_EQ(form->drags[0].x, 100);
  EXPECT_EQ(form->drags[0].y, 50);
  EXPECT_EQ(form->drags[1].x, -300);
  EXPECT_EQ(form->drags[1].y, -20);
  EXPECT_EQ(form->count(kMoved), 2);

  delete drag;
  Application->ProcessMessages();
  ASSERT_EQ(form->drags.size(), 3u);
  EXPECT_EQ(form->drags[2].code, kDropped);
  EXPECT_EQ(form->drags[2].x, 0);
  EXPECT_EQ(form->drags[2].y, 0);
}

TEST_F(SeriesDragWindow, FreedItPostsTheDropOnceAndHiddenItPostsNoMoves) {
  auto* drag = new TDragForm(nullptr);
  drag->Show();
  drag->Hide();  // hiding takes the focus: a drop
  drag->SetBounds(30, 40, 207, 52);
  drag->Show();
  drag->Free();
  Application->ProcessMessages();
  EXPECT_EQ(form->count(kMoved), 0);
  // One drop comes from Hide, the other from Free after the second Show.
  EXPECT_EQ(form->count(kDropped), 2);
}

}  // namespace
