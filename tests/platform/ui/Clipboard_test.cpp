// The clipboard takes a picture's bitmap (the viewport's Ctrl+C).
#include "TBitmap.h"
#include "TCanvas.h"
#include "TClipboard.h"
#include "TPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

// Draws one red pixel in a picture's 8-bit bitmap, assigns the picture to the clipboard and reads
// the image back through Qt.
TEST(Clipboard, TakesACopyOfThePicturesBitmap) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&] { ++changes; };
  TBitmap* bm = picture.Bitmap();
  bm->SetPixelFormat(pf8bit);
  bm->SetSize(4, 3);
  bm->Canvas()->SetPixel(2, 1, clRed);
  EXPECT_GT(changes, 0);
  Clipboard()->Assign(&picture);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  QImage got = QGuiApplication::clipboard()->image();
  ASSERT_EQ(got.size(), QSize(4, 3));
  // QImage::pixel returns ARGB; the mask drops the alpha and leaves 0xRRGGBB.
  EXPECT_EQ(got.pixel(2, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(got.pixel(0, 0) & 0xFFFFFF, 0u);
  // Later drawing on the picture does not reach the clipboard.
  bm->Canvas()->SetPixel(0, 0, clWhite);
  EXPECT_EQ(QGuiApplication::clipboard()->image().pixel(0, 0) & 0xFFFFFF, 0u);
  TPicture empty;
  // The clipboard still holds the 4x3 bitmap here, so assigning an empty picture has to remove it.
  Clipboard()->Assign(&empty);
  EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
}
