/*
 * Lays out and draws a button's image and caption. Draw measures both, turns margin and spacing
 * into positions relative to the client area, moves them by the client corner and the offset, and
 * then draws the glyph through drawGlyph and the caption over it. The image count set by SetGlyph
 * or SetNumGlyphs divides the bitmap into equal columns, which both the layout and the drawing
 * rely on.
 */
#include "TButtonGlyph.h"

#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"

TButtonGlyph::TButtonGlyph() : m_glyph(std::make_unique<TBitmap>()) {}
TButtonGlyph::~TButtonGlyph() = default;

void TButtonGlyph::SetGlyph(const TBitmap* glyph) {
  // A null glyph empties the owned bitmap but leaves the image count as it was.
  if (glyph)
    m_glyph->Assign(glyph);
  else
    m_glyph->SetSize(0, 0);
  // A glyph twice (or n times) as wide as high holds that many images.
  if (glyph && !m_glyph->Empty() && m_glyph->Width() % m_glyph->Height() == 0) {
    // A 32 x 16 bitmap gives 2 images. An 80 x 16 one gives 5, which is out of range, so the
    // earlier count stays.
    int n = m_glyph->Width() / m_glyph->Height();
    if (n >= 1 && n <= 4) m_numGlyphs = n;
  }
}

void TButtonGlyph::SetNumGlyphs(int n) {
  // A count outside 1 to 4 is ignored, which also keeps the divisions by m_numGlyphs from dividing
  // by zero.
  if (n >= 1 && n <= 4) m_numGlyphs = n;
}

bool TButtonGlyph::Empty() const { return m_glyph->Empty(); }

void TButtonGlyph::drawGlyph(TCanvas* canvas, const TPoint& at, TButtonState state, TColor face) {
  if (Empty()) return;
  const int w = m_glyph->Width() / m_numGlyphs, h = m_glyph->Height();
  int index = state == bsDisabled ? 1 : state == bsDown ? 2 : state == bsExclusive ? 3 : 0;
  // A state without an image of its own falls back to the first: with two images, bsDown asks for
  // index 2 and gets 0.
  if (index >= m_numGlyphs) index = 0;
  const COLORREF transparent = COLORREF(m_glyph->Canvas()->Pixel(0, h - 1));
  HDC dst = canvas->Handle();
  HDC src = m_glyph->Canvas()->Handle();
  if (state == bsDisabled && m_numGlyphs < 2) {
    // Embossed: where the image is dark, a highlight one pixel down and right, the
    // shadow on top.
    TBitmap mono;
    mono.SetSize(w, h);
    BitBlt(mono.Canvas()->Handle(), 0, 0, w, h, src, 0, 0, SRCCOPY);
    mono.Canvas()->Brush->SetColor(clBlack);
    mono.SetMonochrome(true);
    TBitmap out;
    out.SetSize(w, h);
    out.Canvas()->Brush->SetColor(face);
    out.Canvas()->FillRect(TRect(0, 0, w, h));
    HDC odc = out.Canvas()->Handle();
    SetTextColor(odc, RGB(0, 0, 0));
    SetBkColor(odc, RGB(255, 255, 255));
    out.Canvas()->Brush->SetColor(clBtnHighlight);
    odc = out.Canvas()->Handle();
    BitBlt(odc, 1, 1, w, h, mono.Canvas()->Handle(), 0, 0, ROP_DSPDxax);
    out.Canvas()->Brush->SetColor(clBtnShadow);
    odc = out.Canvas()->Handle();
    BitBlt(odc, 0, 0, w, h, mono.Canvas()->Handle(), 0, 0, ROP_DSPDxax);
    TransparentBlt(dst, at.x, at.y, w, h, odc, 0, 0, w, h, ColorToRGB(face));
    return;
  }
  TransparentBlt(dst, at.x, at.y, w, h, src, index * w, 0, w, h, transparent);
}

TRect TButtonGlyph::Draw(TCanvas* canvas, const TRect& client, const TPoint& offset,
                         const std::string& caption, TButtonLayout layout, int margin, int spacing,
                         TButtonState state, TColor face) {
  const TPoint clientSize(client.Width(), client.Height());
  const TPoint glyphSize = Empty() ? TPoint(0, 0) : TPoint(m_glyph->Width() / m_numGlyphs, m_glyph->Height());
  TPoint textSize(0, 0);
  RECT textBounds{0, 0, clientSize.x, 0};
  if (!caption.empty()) {
    // DT_CALCRECT only measures: it writes the needed size into textBounds and draws nothing.
    DrawText(canvas->Handle(), caption.c_str(), -1, &textBounds, DT_CALCRECT);
    textSize = TPoint(textBounds.right - textBounds.left, textBounds.bottom - textBounds.top);
  }
  TPoint glyphPos, textPos;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  if (horizontal) {
    // The added 1 rounds an odd remainder up: a 16 pixel glyph in 25 pixels starts at (25 - 16 +
    // 1) / 2 = 5, not 4.
    glyphPos.y = (clientSize.y - glyphSize.y + 1) / 2;
    textPos.y = (clientSize.y - textSize.y + 1) / 2;
  } else {
    glyphPos.x = (clientSize.x - glyphSize.x + 1) / 2;
    textPos.x = (clientSize.x - textSize.x + 1) / 2;
  }
  // With only one of the two parts present there is no gap to keep, so a caption alone is centred
  // without an offset.
  if (textSize.x == 0 || glyphSize.x == 0) spacing = 0;
  if (margin == -1) {
    // Glyph and caption centred as one block.
    if (spacing == -1) spacing = 0;
    const int total = horizontal ? glyphSize.x + spacing + textSize.x : glyphSize.y + spacing + textSize.y;
    // With a client width of 75, a glyph of 16, spacing 4 and a text of 30, total is 50 and margin
    // 12, so blGlyphLeft puts the glyph at 12 and the text at 32.
    margin = ((horizontal ? clientSize.x : clientSize.y) - total) / 2;
  } else if (spacing == -1) {
    // With a fixed margin, the text is centred in the room past the glyph: in a width of 75 with
    // margin 4, a glyph of 16 and a text of 30, 55 pixels remain and spacing becomes 12.
    const int total = horizontal ? clientSize.x - (margin + glyphSize.x) : clientSize.y - (margin + glyphSize.y);
    spacing = (total - (horizontal ? textSize.x : textSize.y)) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      glyphPos.x = margin;
      textPos.x = glyphPos.x + glyphSize.x + spacing;
      break;
    case blGlyphRight:
      glyphPos.x = clientSize.x - margin - glyphSize.x;
      textPos.x = glyphPos.x - spacing - textSize.x;
      break;
    case blGlyphTop:
      glyphPos.y = margin;
      textPos.y = glyphPos.y + glyphSize.y + spacing;
      break;
    case blGlyphBottom:
      glyphPos.y = clientSize.y - margin - glyphSize.y;
      textPos.y = glyphPos.y - spacing - textSize.y;
      break;
  }
  // The offset is added after the layout, so it moves glyph and caption together without changing
  // the gap between them.
  glyphPos = TPoint(glyphPos.x + client.left + offset.x, glyphPos.y + client.top + offset.y);
  TRect text = Bounds(textPos.x + client.left + offset.x, textPos.y + client.top + offset.y, textSize.x,
                      textSize.y);
  drawGlyph(canvas, glyphPos, state, face);
  if (!caption.empty()) {
    canvas->Brush->SetStyle(bsClear);
    if (state == bsDisabled) {
      // Kept so that the canvas's font has its own colour again after the two embossing passes;
      // the brush, in contrast, stays clear.
      TColor color = canvas->Font->Color();
      TRect shifted = text;
      OffsetRect(&shifted, 1, 1);
      canvas->Font->SetColor(clBtnHighlight);
      DrawText(canvas->Handle(), caption.c_str(), -1, &shifted, DT_CENTER | DT_VCENTER);
      canvas->Font->SetColor(clBtnShadow);
      DrawText(canvas->Handle(), caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER);
      canvas->Font->SetColor(color);
    } else {
      DrawText(canvas->Handle(), caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER);
    }
  }
  return text;
}
