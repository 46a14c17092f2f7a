#pragma once
// Stands in for the rich-text edit of the report window: a read-only QTextEdit that
// shows RTF files through our own reader, plain text, and paragraphs appended in the
// styles of its selection attributes, and prints its document.
#include "TFont.h"
#include "TNativeControl.h"

#include <memory>
#include <string>

class QTextEdit;
class TStrings;
class TRxRichEdit;

// The character style that Lines->Add appends in.
class TRxTextAttributes {
public:
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value) { FStyle = Value; }

private:
  TFontStyles FStyle;
};

class TRxRichEdit : public TNativeControl {
public:
  explicit TRxRichEdit(TComponent* AOwner);
  ~TRxRichEdit() override;

  // The paragraphs. Add appends one in the selection attributes (line feeds in it start
  // further ones); LoadFromFile reads RTF when the file starts with "{\rtf", else text
  // (Windows-1252 unless it is valid UTF-8), and raises EFOpenError naming the file.
  TStrings* Lines() const;
  TRxTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  void Clear();
  // Prints the document on the default printer (the print server's default, else
  // "PDF-Datei") as a document of that title; raises Exception with the print layer's
  // reason when it cannot. Returns the file written for "PDF-Datei", else empty.
  std::string Print(const std::string& Title);
  QTextEdit* TextEdit() const { return FEdit; }

private:
  class RichLines;
  void LoadFile(const std::string& FileName);
  void AppendParagraphs(const std::string& Text, bool Styled);
  QTextEdit* FEdit;
  std::unique_ptr<RichLines> FLines;
  std::unique_ptr<TRxTextAttributes> FSelAttributes;
  // A document of one empty paragraph and an empty document look alike in Qt.
  bool FHasLines = false;
};
