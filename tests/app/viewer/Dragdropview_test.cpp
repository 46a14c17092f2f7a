/*
 * Checks that a TDragDropViewport posts its moves up to the loss of the focus, then a single drop
 * and nothing more. Dropped holds that state: false at first, it turns true with the drop. The
 * messages are posted, so ProcessMessages must run before drags is read.
 */
#include "Dragdropview.h"

#include "TImage.h"
#include "ViewerTestSupport.h"
#include "WinApi.h"

#include <gtest/gtest.h>

namespace {

using ImageDragWindow = ViewerFormTest;

constexpr int kImageMoved = WM_DATAFORM_IMAGEDRAG - WM_USER;
constexpr int kImageDropped = WM_DATAFORM_IMAGEDROP - WM_USER;

TEST_F(ImageDragWindow, PostsMovesUntilItsOneDrop) {
  auto* view = new TDragDropViewport(nullptr);
  EXPECT_FALSE(view->Dropped);
  EXPECT_EQ(view->Image1->BoundsRect(), TRect(0, 0, 100, 100));
  view->SetBounds(5, 5, 150, 150);
  view->Show();
  view->SetBounds(-40, 300, 150, 150);
  SendMessage(view->Handle(), WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(view->Dropped);
  // What follows the drop posts nothing: a second loss of the focus, moves, hiding.
  SendMessage(view->Handle(), WM_KILLFOCUS, 0, 0);
  view->SetBounds(60, 70, 150, 150);
  view->Hide();
  delete view;
  Application->ProcessMessages();
  // The move to (-40, 300) and the first loss of the focus; the placement at (5, 5) came before
  // Show and left no record.
  ASSERT_EQ(form->drags.size(), 2u);
  EXPECT_EQ(form->drags[0].code, kImageMoved);
  EXPECT_EQ(form->drags[0].x, -40);
  EXPECT_EQ(form->drags[0].y, 300);
  EXPECT_EQ(form->drags[1].code, kImageDropped);
  EXPECT_EQ(form->drags[1].x, 0);
  EXPECT_EQ(form->drags[1].y, 0);
}

TEST_F(ImageDragWindow, HiddenItPostsNothing) {
  auto* view = new TDragDropViewport(nullptr);
  view->SetBounds(5, 5, 150, 150);
  SendMessage(view->Handle(), WM_KILLFOCUS, 0, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(form->drags.empty());
  EXPECT_FALSE(view->Dropped);
  delete view;
}

}  // namespace
