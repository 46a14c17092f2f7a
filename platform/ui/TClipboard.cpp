/*
 * Puts bitmaps on Qt's clipboard and tells whether it holds text or an image. Without a Qt
 * application object there is no clipboard to reach: changes then do nothing and HasFormat answers
 * false.
 */
#include "TClipboard.h"

#include "TBitmap.h"
#include "TPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {
QClipboard* systemClipboard() {
  return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

void TClipboard::Assign(const TBitmap* bitmap) {
  QClipboard* cb = systemClipboard();
  if (!cb) return;
  if (!bitmap || bitmap->Empty()) {
    cb->clear();
    return;
  }
  // Other programs take true colour best; 8 and 1-bit bitmaps keep their colours.
  cb->setImage(bitmap->Image().convertToFormat(QImage::Format_RGB32));
}

void TClipboard::Assign(TPicture* picture) {
  // A missing picture, or one without a bitmap, passes on nullptr, which clears the clipboard.
  Assign(picture && picture->HasBitmap() ? picture->Bitmap() : nullptr);
}

bool TClipboard::HasFormat(unsigned format) const {
  QClipboard* cb = systemClipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  if (!data) return false;
  if (format == CF_TEXT) return data->hasText();
  // Qt reports just an image, so both bitmap formats get the same answer.
  if (format == CF_BITMAP || format == CF_DIB) return data->hasImage();
  return false;
}

void TClipboard::Clear() {
  if (QClipboard* cb = systemClipboard()) cb->clear();
}
