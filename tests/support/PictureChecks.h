#pragma once
// What a person would call "an image is shown" in a rectangle of a screenshot: enough
// pixels that are not black, and a range of grey levels in its centre.
#include <QImage>
#include <QRect>

#include <set>
#include <string>

struct TPictureCount {
  int nonBlack = 0;        // in the rectangle
  int centreLevels = 0;    // distinct grey levels in the middle third
};

inline TPictureCount CountPicture(const QImage& Image, const QRect& Rect) {
  TPictureCount count;
  std::set<int> levels;
  const QRect centre(Rect.x() + Rect.width() / 3, Rect.y() + Rect.height() / 3, Rect.width() / 3,
                     Rect.height() / 3);
  for (int y = Rect.top(); y <= Rect.bottom(); ++y)
    for (int x = Rect.left(); x <= Rect.right(); ++x) {
      if (!Image.valid(x, y)) continue;
      const QRgb p = Image.pixel(x, y);
      if ((p & 0xFFFFFF) != 0) ++count.nonBlack;
      if (centre.contains(x, y)) levels.insert(qGray(p));
    }
  count.centreLevels = static_cast<int>(levels.size());
  return count;
}

// At least 2,000 non-black pixels and 16 grey levels in the centre.
inline bool ShowsPicture(const QImage& Image, const QRect& Rect, std::string* Why = nullptr) {
  const TPictureCount c = CountPicture(Image, Rect);
  if (Why) *Why = std::to_string(c.nonBlack) + " non-black pixels, " + std::to_string(c.centreLevels) + " grey levels";
  return c.nonBlack >= 2000 && c.centreLevels >= 16;
}

// The patients' lines of the browser panel of a 1920 x 1080 screen, a study of two
// series each (132 pixels apart): how many lines from the top hold light text.
inline int PatientLines(const QImage& Shot) {
  int n = 0;
  for (int top = 98; top < 760; top += 132) {
    int light = 0;
    for (int y = top; y < top + 14; ++y)
      for (int x = 25; x < 200; ++x) light += qGray(Shot.pixel(x, y)) > 200;
    if (light <= 60) break;
    ++n;
  }
  return n;
}
