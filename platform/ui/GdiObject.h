#pragma once
// A GDI object (pen, brush, font, palette, bitmap or region) and the table that
// hands out handles for them. Internal to the drawing layer.
#include "Gdi.h"
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

enum class GdiKind { Pen, Brush, Font, Palette, Bitmap, Region };

struct GdiObject {
  explicit GdiObject(GdiKind k) : kind(k) {}
  GdiKind kind;
  bool stock = false;
  int selections = 0;  // device contexts (and their saved states) that hold it
  HGDIOBJ handle = nullptr;

  // Pen
  DWORD penStyle = PS_SOLID;  // style, end cap, join and type bits
  int penWidth = 1;
  // Pen and brush colour
  COLORREF color = 0;
  // Brush
  UINT brushStyle = BS_SOLID;
  QImage pattern;  // BS_PATTERN: the bitmap's pixels (Format_Mono or Format_RGB32)
  // Font, and its Qt font once resolved (per test-font mode)
  LOGFONT font{};
  // The coverage of a text run drawn antialiased (0..255 a pixel, rows of width),
  // its top left relative to the run's baseline point.
  struct TextCoverage {
    QPoint offset;
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
  };
  struct Resolved {
    bool deterministic;
    QFont font;
    QFont aliased;  // without antialiasing, for 8 and 1-bit targets
    QFontMetrics metrics;
    int ascent = 0, descent = 0;  // of the metrics, asked once
    // Runs drawn before, by text: the glyphs are laid out and rendered once.
    mutable QHash<QString, TextCoverage> runs{};
    // Advances of texts measured before: shaping a text costs more than drawing it.
    mutable QHash<QString, int> advances{};
    int advance(const QString& text) const;
    // The pixels the glyphs of a text reach from its start: its advance, or one
    // more where the glyphs' fractional places end beyond the whole advance.
    mutable QHash<QString, int> reaches{};
    int reach(const QString& text) const;
  };
  std::shared_ptr<Resolved> resolved;
  // Palette
  std::vector<PALETTEENTRY> entries;
  // Bitmap: Format_Mono, Format_Indexed8, Format_BGR888 or Format_RGB32
  QImage image;
  // Region (device coordinates of whoever selects it)
  QRegion region;

  int penStyleKind() const { return int(penStyle & PS_STYLE_MASK); }
  bool geometricPen() const { return (penStyle & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

class GdiTable {
public:
  static HGDIOBJ add(std::unique_ptr<GdiObject> object);
  // The live object behind a handle, or nullptr for a stale or foreign handle.
  static GdiObject* find(HGDIOBJ handle);
  static GdiObject* find(HGDIOBJ handle, GdiKind kind);
  // Deletes an object that no device context holds; stock objects stay.
  static bool remove(HGDIOBJ handle);
  static GdiObject* stock(int index);
  // The 1 x 1 monochrome bitmap that a new memory context holds.
  static GdiObject* defaultBitmap();
  // Objects made and not yet deleted, stock objects not counted.
  static size_t liveCount();
};

// The 20 reserved colours of the default palette.
const std::vector<PALETTEENTRY>& DefaultPaletteEntries();
// 256 entries: a 6 x 6 x 6 colour cube and 40 further greys; entry 0 is black.
const std::vector<PALETTEENTRY>& HalftonePaletteEntries();
