#pragma once
// The picture of an image control: a bitmap made on first use.
#include <functional>
#include <memory>
#include <string>

class TBitmap;

class TPicture {
public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The bitmap; an empty one is made when there is none.
  TBitmap* Bitmap();
  bool HasBitmap() const { return m_bitmap != nullptr; }
  // Copies the bitmap; nullptr empties the picture.
  void SetBitmap(const TBitmap* bitmap);
  void Assign(const TPicture* other);
  int Width() const;
  int Height() const;
  // BMP files; throw EInvalidGraphic.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  std::function<void()> OnChange;

private:
  void changed();
  std::unique_ptr<TBitmap> m_bitmap;
};
