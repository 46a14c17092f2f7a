#pragma once
// The clipboard of the form class library, over the window system's clipboard.
class TBitmap;
class TPicture;

enum : unsigned { CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8 };

class TClipboard {
public:
  // Puts a copy of the bitmap (or of the picture's bitmap) on the clipboard; an
  // empty one clears it.
  void Assign(const TBitmap* bitmap);
  void Assign(TPicture* picture);
  bool HasFormat(unsigned format) const;
  void Clear();
};

// The one clipboard of the process (main thread).
TClipboard* Clipboard();
