#include "ToolbarGlyphs.h"

#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// The colour that the glyphs leave transparent; nothing is drawn at the bottom-left
// pixel, which carries it.
constexpr TColor kKeyColor = clFuchsia;
constexpr int kSize = 32;
constexpr int kSmall = 13;
constexpr int kPaletteWidth = 11, kPaletteHeight = 19;

using TDraw = std::function<void(TCanvas*)>;

void text(TCanvas* c, int x, int y, int height, const std::string& value, bool bold = true) {
  c->Brush->SetStyle(bsClear);
  c->Font->SetName("Arial");
  c->Font->SetHeight(-height);
  c->Font->SetColor(clWhite);
  c->Font->SetQuality(fqNonAntialiased);
  c->Font->SetStyle(bold ? TFontStyles() << fsBold : TFontStyles());
  c->TextOut(x, y, value);
}

void line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

void frame(TCanvas* c, int l, int t, int r, int b) {
  c->Brush->SetStyle(bsClear);
  c->Rectangle(l, t, r, b);
}

void fill(TCanvas* c, int l, int t, int r, int b) {
  c->Brush->SetStyle(bsSolid);
  c->Brush->SetColor(clWhite);
  c->FillRect(TRect(l, t, r, b));
  c->Brush->SetStyle(bsClear);
}

void arrowHead(TCanvas* c, int x, int y, int dx, int dy) {
  // Two strokes back from the tip (x, y) along (-dx, -dy), spread sideways.
  line(c, x, y, x - dx * 5 + dy * 4, y - dy * 5 - dx * 4);
  line(c, x, y, x - dx * 5 - dy * 4, y - dy * 5 + dx * 4);
}

void magnifier(TCanvas* c) {
  c->Brush->SetStyle(bsClear);
  c->Ellipse(4, 4, 22, 22);
  c->Pen->SetWidth(3);
  line(c, 20, 20, 28, 28);
  c->Pen->SetWidth(2);
}

void monitorShape(TCanvas* c) {
  frame(c, 4, 5, 28, 22);
  line(c, 16, 22, 16, 26);
  line(c, 10, 27, 23, 27);
}

void picture(TCanvas* c) { frame(c, 5, 5, 27, 27); }

// The arrow of a pointer, its tip at (x, y).
void pointer(TCanvas* c, int x, int y) {
  c->Brush->SetStyle(bsSolid);
  c->Brush->SetColor(clWhite);
  c->Polygon({TPoint(x, y), TPoint(x, y + 18), TPoint(x + 5, y + 13), TPoint(x + 12, y + 13)});
  line(c, x + 5, y + 12, x + 10, y + 22);
  c->Brush->SetStyle(bsClear);
}

void grey(TCanvas* c, int l, int t, int r, int b) {
  for (int x = l; x < r; ++x) {
    const int v = 255 * (x - l) / (r - l - 1 > 0 ? r - l - 1 : 1);
    c->Pen->SetColor(static_cast<TColor>(v | v << 8 | v << 16));
    line(c, x, t, x, b);
  }
  c->Pen->SetColor(clWhite);
}

const std::array<TDraw, static_cast<size_t>(TToolbarGlyph::Count)>& drawings() {
  static const std::array<TDraw, static_cast<size_t>(TToolbarGlyph::Count)> table = {
      // Help
      [](TCanvas* c) {
        c->Brush->SetStyle(bsClear);
        c->Ellipse(3, 3, 29, 29);
        text(c, 11, 6, 20, "?");
      },
      // WindowPresets: a window level curve between two levels.
      [](TCanvas* c) {
        line(c, 3, 25, 11, 25);
        line(c, 11, 25, 21, 7);
        line(c, 21, 7, 29, 7);
        text(c, 12, 17, 10, "W");
      },
      // Cine: a film strip with a play mark.
      [](TCanvas* c) {
        frame(c, 3, 6, 29, 26);
        for (int x = 6; x < 27; x += 5) {
          fill(c, x, 8, x + 2, 10);
          fill(c, x, 22, x + 2, 24);
        }
        c->Brush->SetStyle(bsSolid);
        c->Brush->SetColor(clWhite);
        c->Polygon({TPoint(13, 12), TPoint(13, 20), TPoint(20, 16)});
      },
      // Monitor
      [](TCanvas* c) { monitorShape(c); },
      // PortalSettings: a globe.
      [](TCanvas* c) {
        c->Brush->SetStyle(bsClear);
        c->Ellipse(4, 4, 28, 28);
        c->Ellipse(10, 4, 22, 28);
        line(c, 4, 16, 28, 16);
      },
      // Print: a printer with its sheet.
      [](TCanvas* c) {
        frame(c, 9, 3, 23, 12);
        frame(c, 3, 12, 29, 23);
        frame(c, 9, 19, 23, 29);
      },
      // TemplateEditor: a page of four areas with a pen.
      [](TCanvas* c) {
        frame(c, 4, 3, 22, 29);
        frame(c, 7, 6, 13, 13);
        frame(c, 14, 6, 20, 13);
        c->Pen->SetWidth(3);
        line(c, 18, 26, 28, 14);
        c->Pen->SetWidth(2);
      },
      // OverlayEditor: a picture with texts in its corners.
      [](TCanvas* c) {
        picture(c);
        line(c, 8, 9, 14, 9);
        line(c, 18, 9, 24, 9);
        line(c, 8, 23, 14, 23);
        line(c, 18, 23, 24, 23);
      },
      // Link: two chain links.
      [](TCanvas* c) {
        c->Brush->SetStyle(bsClear);
        c->Ellipse(3, 9, 19, 23);
        c->Ellipse(13, 9, 29, 23);
      },
      // Lut
      [](TCanvas* c) { text(c, 3, 9, 13, "LUT"); },
      // Flip: top to bottom, a triangle and its reflection below.
      [](TCanvas* c) {
        line(c, 3, 16, 29, 16);
        c->Polygon({TPoint(8, 13), TPoint(24, 13), TPoint(8, 4)});
        c->Polygon({TPoint(8, 19), TPoint(24, 19), TPoint(8, 28)});
        fill(c, 9, 6, 11, 12);
      },
      // Mirror: left to right.
      [](TCanvas* c) {
        line(c, 16, 3, 16, 29);
        c->Polygon({TPoint(13, 8), TPoint(13, 24), TPoint(4, 24)});
        c->Polygon({TPoint(19, 8), TPoint(19, 24), TPoint(28, 24)});
        fill(c, 6, 21, 12, 23);
      },
      // RotateLeft: an arc turning against the clock.
      [](TCanvas* c) {
        c->Brush->SetStyle(bsClear);
        c->Arc(5, 5, 27, 27, 27, 16, 5, 16);
        arrowHead(c, 6, 17, 0, 1);
        text(c, 11, 16, 10, "90");
      },
      // RotateRight: an arc turning with the clock.
      [](TCanvas* c) {
        c->Brush->SetStyle(bsClear);
        c->Arc(5, 5, 27, 27, 27, 16, 5, 16);
        arrowHead(c, 26, 17, 0, 1);
        text(c, 11, 16, 10, "90");
        line(c, 3, 5, 9, 5);
        line(c, 6, 2, 6, 8);
      },
      // Invert: half white, half black in a frame.
      [](TCanvas* c) {
        frame(c, 4, 4, 28, 28);
        fill(c, 6, 6, 16, 26);
      },
      // Palette2D: a small colour bar, filled at the top.
      [](TCanvas* c) {
        frame(c, 1, 1, 10, 18);
        fill(c, 3, 3, 8, 8);
        line(c, 3, 12, 8, 12);
      },
      // Palette3D: filled at the bottom.
      [](TCanvas* c) {
        frame(c, 1, 1, 10, 18);
        fill(c, 3, 11, 8, 16);
        line(c, 3, 6, 8, 6);
      },
      // ShowReports: a page of lines.
      [](TCanvas* c) {
        frame(c, 6, 3, 26, 29);
        for (int y = 8; y < 26; y += 4) line(c, 9, y, 23, y);
      },
      // PrintReport: a page over a printer.
      [](TCanvas* c) {
        frame(c, 9, 3, 23, 14);
        line(c, 12, 7, 20, 7);
        line(c, 12, 10, 20, 10);
        frame(c, 3, 14, 29, 27);
      },
      // Portal
      [](TCanvas* c) { text(c, 3, 9, 12, "www"); },
      // ScoutToggle
      [](TCanvas* c) {
        picture(c);
        line(c, 5, 12, 27, 12);
      },
      // ScoutViewport
      [](TCanvas* c) {
        picture(c);
        line(c, 16, 5, 16, 27);
      },
      // ScoutOnImage
      [](TCanvas* c) {
        picture(c);
        line(c, 5, 27, 27, 5);
      },
      // ScoutInImage: a picture with a small scout in its corner.
      [](TCanvas* c) {
        picture(c);
        frame(c, 15, 15, 27, 27);
        line(c, 17, 21, 25, 21);
      },
      // ScoutLines: a picture crossed by three lines.
      [](TCanvas* c) {
        picture(c);
        for (int y = 10; y <= 22; y += 6) line(c, 5, y, 27, y);
      },
      // KeepScoutLines: lines with a pin.
      [](TCanvas* c) {
        for (int y = 8; y <= 24; y += 8) line(c, 3, y, 20, y);
        c->Brush->SetStyle(bsClear);
        c->Ellipse(20, 4, 29, 13);
        line(c, 24, 13, 24, 28);
      },
      // Orientation: the letters of the sides.
      [](TCanvas* c) {
        text(c, 12, 1, 10, "A");
        text(c, 12, 20, 10, "P");
        text(c, 2, 11, 10, "R");
        text(c, 23, 11, 10, "L");
        frame(c, 10, 12, 21, 20);
      },
      // Scale: a ruler.
      [](TCanvas* c) {
        line(c, 3, 22, 29, 22);
        for (int x = 4; x <= 28; x += 4) line(c, x, x % 8 == 4 ? 12 : 16, x, 22);
      },
      // OverlayText
      [](TCanvas* c) {
        text(c, 4, 3, 13, "Abc");
        line(c, 4, 22, 28, 22);
        line(c, 4, 27, 20, 27);
      },
      // ImageButtons: a picture with buttons at its right edge.
      [](TCanvas* c) {
        frame(c, 3, 5, 21, 27);
        for (int y = 6; y <= 22; y += 8) frame(c, 23, y, 29, y + 5);
      },
      // Histogram
      [](TCanvas* c) {
        const int heights[] = {4, 9, 16, 22, 18, 11, 7, 3};
        for (int i = 0; i < 8; ++i) fill(c, 4 + 3 * i, 27 - heights[i], 6 + 3 * i, 27);
        line(c, 3, 28, 29, 28);
      },
      // Compare: two overlapping pictures.
      [](TCanvas* c) {
        frame(c, 3, 3, 20, 20);
        frame(c, 12, 12, 29, 29);
      },
      // UserPalette: a grey ramp in a frame.
      [](TCanvas* c) {
        grey(c, 5, 9, 27, 23);
        frame(c, 4, 8, 28, 24);
      },
      // Edges: a step with its sharpened edge.
      [](TCanvas* c) {
        line(c, 3, 24, 14, 24);
        line(c, 14, 24, 14, 8);
        line(c, 14, 8, 29, 8);
        line(c, 11, 27, 11, 24);
        line(c, 17, 8, 17, 5);
      },
      // AdjustEdges
      [](TCanvas* c) {
        line(c, 3, 24, 14, 24);
        line(c, 14, 24, 14, 8);
        line(c, 14, 8, 29, 8);
        line(c, 20, 14, 29, 14);
        line(c, 20, 20, 29, 20);
        fill(c, 23, 12, 26, 17);
      },
      // NormalCursor
      [](TCanvas* c) { pointer(c, 9, 4); },
      // Magnifier
      [](TCanvas* c) {
        magnifier(c);
        fill(c, 9, 9, 17, 17);
      },
      // Fit: a picture with arrows to its corners.
      [](TCanvas* c) {
        frame(c, 9, 9, 23, 23);
        line(c, 3, 3, 8, 8);
        line(c, 28, 3, 23, 8);
        line(c, 3, 28, 8, 23);
        line(c, 28, 28, 23, 23);
      },
      // Actual
      [](TCanvas* c) { text(c, 1, 8, 12, "1:1"); },
      // ZoomIn
      [](TCanvas* c) {
        magnifier(c);
        line(c, 8, 13, 18, 13);
        line(c, 13, 8, 13, 18);
      },
      // ZoomOut
      [](TCanvas* c) {
        magnifier(c);
        line(c, 8, 13, 18, 13);
      },
      // DragZoom: a magnifier over a dragged frame.
      [](TCanvas* c) {
        c->Pen->SetStyle(psDot);
        c->Pen->SetWidth(1);
        frame(c, 3, 3, 29, 29);
        c->Pen->SetStyle(psSolid);
        c->Pen->SetWidth(2);
        magnifier(c);
      },
      // Pan: arrows in four directions.
      [](TCanvas* c) {
        line(c, 16, 3, 16, 29);
        line(c, 3, 16, 29, 16);
        arrowHead(c, 16, 3, 0, -1);
        arrowHead(c, 16, 28, 0, 1);
        arrowHead(c, 3, 16, -1, 0);
        arrowHead(c, 28, 16, 1, 0);
      },
      // Smoothing: a wave.
      [](TCanvas* c) {
        c->Brush->SetStyle(bsClear);
        c->Arc(3, 8, 17, 24, 17, 16, 3, 16);
        c->Arc(15, 8, 29, 24, 15, 16, 29, 16);
      },
      // Line
      [](TCanvas* c) { line(c, 4, 27, 28, 5); },
      // Circle
      [](TCanvas* c) {
        c->Brush->SetStyle(bsClear);
        c->Ellipse(4, 4, 28, 28);
      },
      // Rectangle
      [](TCanvas* c) { frame(c, 4, 7, 28, 25); },
      // Distance: a measured line with its ends.
      [](TCanvas* c) {
        line(c, 4, 16, 28, 16);
        line(c, 4, 10, 4, 22);
        line(c, 27, 10, 27, 22);
        text(c, 8, 2, 9, "mm", false);
      },
      // Text
      [](TCanvas* c) { text(c, 8, 2, 26, "T"); },
      // Arrow
      [](TCanvas* c) {
        line(c, 4, 27, 27, 4);
        arrowHead(c, 27, 4, 1, -1);
      },
      // Angle
      [](TCanvas* c) {
        line(c, 4, 27, 28, 27);
        line(c, 4, 27, 22, 6);
        c->Brush->SetStyle(bsClear);
        c->Arc(-6, 17, 14, 37, 14, 27, 11, 19);
      },
      // Density: a region with its mean.
      [](TCanvas* c) {
        c->Pen->SetStyle(psDot);
        c->Pen->SetWidth(1);
        frame(c, 3, 3, 29, 29);
        c->Pen->SetStyle(psSolid);
        c->Pen->SetWidth(2);
        text(c, 7, 8, 12, "HU");
      },
      // SelectAnnotation: a pointer on a line.
      [](TCanvas* c) {
        line(c, 3, 26, 20, 26);
        pointer(c, 15, 3);
      },
      // DeleteAnnotations: a crossed-out line.
      [](TCanvas* c) {
        line(c, 4, 16, 28, 16);
        line(c, 8, 6, 24, 26);
        line(c, 24, 6, 8, 26);
      },
      // Minimise (13 x 13)
      [](TCanvas* c) { line(c, 3, 9, 10, 9); },
      // Quit
      [](TCanvas* c) {
        line(c, 3, 2, 10, 9);
        line(c, 10, 2, 3, 9);
      },
      // Information
      [](TCanvas* c) { text(c, 5, -1, 12, "i"); },
  };
  return table;
}

// Width and height of a glyph: most fill 60-pixel buttons; the window buttons and the
// palette buttons (15 x 21) are small.
std::pair<int, int> sizeOf(TToolbarGlyph glyph) {
  switch (glyph) {
    case TToolbarGlyph::Minimise:
    case TToolbarGlyph::Quit:
    case TToolbarGlyph::Information: return {kSmall, kSmall};
    case TToolbarGlyph::Palette2D:
    case TToolbarGlyph::Palette3D: return {kPaletteWidth, kPaletteHeight};
    default: return {kSize, kSize};
  }
}

}  // namespace

const TBitmap* ToolbarGlyph(TToolbarGlyph Glyph) {
  static std::array<std::unique_ptr<TBitmap>, static_cast<size_t>(TToolbarGlyph::Count)> cache;
  const auto k = static_cast<size_t>(Glyph);
  if (k >= cache.size()) return nullptr;
  if (!cache[k]) {
    auto bitmap = std::make_unique<TBitmap>();
    const auto [width, height] = sizeOf(Glyph);
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    TCanvas* c = bitmap->Canvas();
    c->Brush->SetColor(kKeyColor);
    c->FillRect(TRect(0, 0, width, height));
    c->Pen->SetColor(clWhite);
    c->Pen->SetWidth(2);
    c->Brush->SetColor(clWhite);
    drawings()[k](c);
    // The bottom-left pixel names the transparent colour.
    c->SetPixel(0, height - 1, kKeyColor);
    cache[k] = std::move(bitmap);
  }
  return cache[k].get();
}
