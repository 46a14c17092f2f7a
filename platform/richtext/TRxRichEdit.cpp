/*
 * Shows plain or RTF text in a QTextEdit, offers its paragraphs as a list of lines and prints
 * them. Each line is one text block of the Qt document. Since such a document has a block even
 * when empty, FHasLines tells "no lines" from "one blank line", and whatever adds or clears text
 * must keep it right. Loading clears the view and then adds paragraphs at the end, while Print
 * lays out a clone on the printer's device and leaves the view unchanged.
 */
#include "TRxRichEdit.h"

#include "DeviceContext.h"
#include "PrintDocument.h"
#include "QVFileWriter.h"
#include "RtfReader.h"
#include "SysUtils.h"
#include "TStrings.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

QTextCharFormat formatOf(const TRtfCharFormat& f) {
  QTextCharFormat c;
  // Without a face name the family stays unset, and the document's default font applies.
  if (!f.Font.empty()) c.setFontFamilies({QString::fromStdString(f.Font)});
  c.setFontPointSize(f.HalfPoints / 2.0);
  c.setFontWeight(f.Bold ? QFont::Bold : QFont::Normal);
  c.setFontItalic(f.Italic);
  c.setFontUnderline(f.Underline);
  c.setFontStrikeOut(f.StrikeOut);
  if (f.HasColor) c.setForeground(QColor(f.Red, f.Green, f.Blue));
  return c;
}

// Sets neither family nor size, so styled lines keep the view's own font.
QTextCharFormat formatOf(TFontStyles s) {
  QTextCharFormat c;
  c.setFontWeight(s.Contains(fsBold) ? QFont::Bold : QFont::Normal);
  c.setFontItalic(s.Contains(fsItalic));
  c.setFontUnderline(s.Contains(fsUnderline));
  c.setFontStrikeOut(s.Contains(fsStrikeOut));
  return c;
}

// Starts a new paragraph at the end, unless the document has none yet.
QTextCursor endCursor(QTextDocument* doc, bool first) {
  QTextCursor c(doc);
  c.movePosition(QTextCursor::End);
  // Empty formats are passed because a new block would otherwise take over those of the paragraph
  // before it.
  if (!first) c.insertBlock(QTextBlockFormat(), QTextCharFormat());
  return c;
}

int deviceCaps(HDC dc, int index) { return GetDeviceCaps(dc, index); }

// Deletes the printer's context; a document that EndDoc did not finish is dropped.
struct PrinterContext {
  HDC dc;
  ~PrinterContext() { DeleteDC(dc); }
};

}  // namespace

class TRxRichEdit::RichLines : public TStrings {
public:
  explicit RichLines(TRxRichEdit* edit) : FEditor(edit) {}
  int Count() const override { return FEditor->FHasLines ? FEditor->FEdit->document()->blockCount() : 0; }
  std::string Get(int Index) const override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FEditor->FEdit->document()->findBlockByNumber(Index).text().toStdString();
  }
  void Put(int Index, const std::string& S) override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    QTextCursor c(FEditor->FEdit->document()->findBlockByNumber(Index));
    // Selects up to the paragraph's break but not the break itself, so the line is replaced and
    // its neighbours stay separate.
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(QString::fromStdString(S), formatOf(FEditor->FSelAttributes->Style()));
  }
  void Insert(int Index, const std::string& S) override {
    if (Index < 0 || Index > Count()) IndexError(Index);
    // There is no block at this index to insert before. Appending also covers the empty document
    // and sets FHasLines.
    if (Index == Count()) {
      FEditor->AppendParagraphs(S, true);
      return;
    }
    QTextCursor c(FEditor->FEdit->document()->findBlockByNumber(Index));
    c.insertText(QString::fromStdString(S), formatOf(FEditor->FSelAttributes->Style()));
    // The text was put in front of the old line; this break moves the old line into a paragraph of
    // its own.
    c.insertBlock();
  }
  void Delete(int Index) override {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    // Removing text cannot bring the block count below one, so the last line goes through Clear,
    // which resets FHasLines.
    if (Count() == 1) {
      FEditor->Clear();
      return;
    }
    QTextCursor c(FEditor->FEdit->document()->findBlockByNumber(Index));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Takes the break after the line along, or a blank paragraph would remain.
    if (Index + 1 < Count()) c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    else {
      // The last paragraph goes with the break before it.
      c.movePosition(QTextCursor::StartOfBlock);
      // Steps back over the break: deleting "b" from "a", "b" selects from the end of "a" to the
      // end of the document.
      c.movePosition(QTextCursor::PreviousCharacter);
      c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
  }
  void Clear() override { FEditor->Clear(); }
  void LoadFromFile(const std::string& FileName) override { FEditor->LoadFile(FileName); }

private:
  TRxRichEdit* FEditor;
};

TRxRichEdit::TRxRichEdit(TComponent* AOwner)
    : TNativeControl(AOwner, new QTextEdit),
      FEdit(static_cast<QTextEdit*>(Widget())),
      FLines(std::make_unique<RichLines>(this)),
      FSelAttributes(std::make_unique<TRxTextAttributes>()) {
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
  WatchChild(FEdit->viewport());
  FEdit->setReadOnly(true);
  FEdit->setAcceptRichText(false);
  FEdit->setUndoRedoEnabled(false);
  ApplyAppearance();
}

// Defined here because the unique_ptr to RichLines needs the complete class to delete it.
TRxRichEdit::~TRxRichEdit() = default;

TStrings* TRxRichEdit::Lines() const { return FLines.get(); }

bool TRxRichEdit::ReadOnly() const { return FEdit->isReadOnly(); }

void TRxRichEdit::SetReadOnly(bool Value) { FEdit->setReadOnly(Value); }

void TRxRichEdit::Clear() {
  FEdit->document()->clear();
  FHasLines = false;
}

void TRxRichEdit::AppendParagraphs(const std::string& Text, bool Styled) {
  QString text = QString::fromStdString(Text);
  // Pairs go first; if single carriage returns were replaced before them, each "\r\n" would become
  // two breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextCursor c = endCursor(FEdit->document(), !FHasLines);
  const QTextCharFormat format = Styled ? formatOf(FSelAttributes->Style()) : QTextCharFormat();
  // Gives the paragraph the format even when the text is empty and insertText adds nothing.
  c.setBlockCharFormat(format);
  c.insertText(text, format);
  // Set for empty text too: that is one blank line.
  FHasLines = true;
}

void TRxRichEdit::LoadFile(const std::string& FileName) {
  std::string bytes;
  // Read before Clear, so a file that cannot be opened leaves the shown text as it was.
  if (!QVFileWriter::readBytes(FileName, bytes, true)) throw EFOpenError("Cannot open file \"" + FileName + "\"");
  Clear();
  if (!IsRtf(bytes)) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::string text = TextToUtf8(bytes);
    // A final line break ends the last line and starts no new one. Only one is removed: "a\n\n"
    // gives "a" and a blank line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.empty()) AppendParagraphs(text, false);
    return;
  }
  const TRtfDocument doc = ReadRtf(bytes);
  QTextDocument* target = FEdit->document();
  for (const TRtfParagraph& p : doc.Paragraphs) {
    QTextCursor c = endCursor(target, !FHasLines);
    FHasLines = true;
    if (!p.Runs.empty()) c.setBlockCharFormat(formatOf(p.Runs.front().Format));
    for (const TRtfRun& r : p.Runs) c.insertText(QString::fromStdString(r.Text), formatOf(r.Format));
  }
}

std::string TRxRichEdit::Print(const std::string& Title) {
  const std::string printer = DefaultPrinterName();
  HDC dc = CreateDC(nullptr, printer.c_str(), nullptr, nullptr);
  if (!dc) throw Exception(GetPrintErrorText());
  // From here on, each exception below also deletes the context.
  PrinterContext context{dc};
  DOCINFO info;
  info.lpszDocName = Title.c_str();
  if (StartDoc(dc, &info) <= 0) throw Exception(GetPrintErrorText());

  // Laid out in the printer's device pixels (its horizontal resolution both ways),
  // 2 cm from the sheet's edges or the printable area's, whichever lies further in.
  const int dpiX = deviceCaps(dc, LOGPIXELSX), dpiY = deviceCaps(dc, LOGPIXELSY);
  // Brings vertical device pixels to the horizontal resolution: at 600 by 300 dpi it is 2, at
  // equal resolutions 1.
  const double yScale = double(dpiX) / dpiY;
  // At 600 dpi 20 mm are 472.4 pixels. Coordinates start at the printable area, so with an offset
  // of 100 pixels 372.4 remain for left; an offset beyond the margin gives 0.
  const double margin = 20.0 / 25.4 * dpiX;
  const double left = std::max(0.0, margin - deviceCaps(dc, PHYSICALOFFSETX));
  const double top = std::max(0.0, margin - deviceCaps(dc, PHYSICALOFFSETY) * yScale);
  // The bracket is the strip the printer cannot reach on the right: sheet width less left offset
  // less printable width.
  const double right = std::max(0.0, margin - (deviceCaps(dc, PHYSICALWIDTH) - deviceCaps(dc, PHYSICALOFFSETX) -
                                               deviceCaps(dc, HORZRES)));
  const double bottom = std::max(0.0, margin - (deviceCaps(dc, PHYSICALHEIGHT) - deviceCaps(dc, PHYSICALOFFSETY) -
                                                deviceCaps(dc, VERTRES)) * yScale);
  // At least one pixel, so a tiny sheet cannot give the layout a zero or negative page.
  const double width = std::max(1.0, deviceCaps(dc, HORZRES) - left - right);
  const double height = std::max(1.0, deviceCaps(dc, VERTRES) * yScale - top - bottom);

  QPainter* painter = DeviceContext::FromHandle(dc)->Painter();
  std::unique_ptr<QTextDocument> doc(FEdit->document()->clone());
  // The view's font is sized in screen pixels; on paper it keeps its size in points.
  QFont font = doc->defaultFont();
  if (font.pixelSize() > 0) {
    // For example, 16 pixels on a 96 dpi screen are 12 points. A font already sized in points has
    // a pixelSize of -1 and is left alone.
    font.setPointSizeF(font.pixelSize() * 72.0 / std::max(1, FEdit->logicalDpiY()));
    doc->setDefaultFont(font);
  }
  // Must precede the page count, since line and page breaks depend on the printer's font metrics.
  doc->documentLayout()->setPaintDevice(painter->device());
  doc->setDocumentMargin(0);
  doc->setPageSize(QSizeF(width, height));
  const int pages = std::max(1, doc->pageCount());
  for (int page = 0; page < pages; ++page) {
    if (StartPage(dc) <= 0) throw Exception(GetPrintErrorText());
    painter->save();
    painter->resetTransform();
    // The layout is one tall strip. For page 1 (the second) at a height of 6000 it is moved up by
    // 6000, so that the slice from 6000 to 12000 starts at the top margin; drawContents clips the
    // rest.
    painter->translate(left, top - page * height);
    doc->drawContents(painter, QRectF(0, page * height, width, height));
    painter->restore();
    if (EndPage(dc) <= 0) throw Exception(GetPrintErrorText());
  }
  if (EndDoc(dc) <= 0) throw Exception(GetPrintErrorText());
  // Evaluated while the context still exists; it is deleted after the result has been built.
  return GetDocumentFile(dc);
}
