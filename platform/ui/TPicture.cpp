/*
 * Wraps a bitmap that is created on first use and passes the changes it reports on to the
 * picture's own OnChange.
 */
#include "TPicture.h"

#include "EInvalidGraphic.h"
#include "TBitmap.h"

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::changed() {
  if (OnChange) OnChange();
}

TBitmap* TPicture::Bitmap() {
  if (!m_bitmap) {
    m_bitmap = std::make_unique<TBitmap>();
    m_bitmap->OnChange = [this] { changed(); };
  }
  return m_bitmap.get();
}

void TPicture::SetBitmap(const TBitmap* bitmap) {
  if (!bitmap) {
    // The hook goes with the bitmap, so changed() is called directly. Pointers got from Bitmap()
    // are invalid from here on.
    m_bitmap.reset();
    changed();
    return;
  }
  Bitmap()->Assign(bitmap);
}

void TPicture::Assign(const TPicture* other) {
  // A null picture is ignored, whereas an empty one empties this picture through SetBitmap.
  if (!other || other == this) return;
  SetBitmap(other->m_bitmap.get());
}

int TPicture::Width() const { return m_bitmap ? m_bitmap->Width() : 0; }
int TPicture::Height() const { return m_bitmap ? m_bitmap->Height() : 0; }

void TPicture::LoadFromFile(const std::string& path) {
  // Loading into a temporary keeps the present bitmap if reading throws.
  auto loaded = std::make_unique<TBitmap>();
  loaded->LoadFromFile(path);
  Bitmap()->Assign(loaded.get());
}

void TPicture::SaveToFile(const std::string& path) const {
  if (!m_bitmap) throw EInvalidGraphic("Cannot save an empty picture");
  m_bitmap->SaveToFile(path);
}
