#pragma once
// Overlay layouts: for one modality, which DICOM values are written over an
// image, where on a grid of columns and rows, and in which font. The table is
// read from overlay.ini; every image carries a filled copy for the screen and
// one for printing, whose items hold the display texts.
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kOverlayLayoutCount = 30;
constexpr int32_t kMaxOverlayItems = 100;

struct TOverlayItem {
  int32_t Col = 0;        // anchor column line, 0 .. Cols
  int32_t Row = 0;        // anchor row line, 0 .. Rows
  int32_t LeftHalf = 0;   // 1: the text runs to the right of the anchor
  int32_t UpperHalf = 0;  // 1: the text hangs below the anchor
  int32_t Group = 0;      // DICOM group and element of the value shown
  int32_t Element = 0;
  int32_t Kind = 0;       // 1: the value is a number
  std::string Text;       // label written before the value
  std::string Desc;       // the editor's description; in an image's copy, the display text
  std::string Format;     // "DD.MM.YYYY", "HH:MM:SS" or empty
  uint8_t Bold = 0;
  uint8_t Underline = 0;
  uint8_t Italic = 0;
  uint8_t StrikeOut = 0;
};

struct TOverlayLayout {
  std::string Name;  // a modality; print layouts carry the suffix "_p"
  std::string Font;
  int32_t FontSize = 0;
  int32_t Cols = 0;  // a layout without columns or rows ends the table
  int32_t Rows = 0;
  // The items in use run up to the first one whose Group or Element is 0, at
  // most kMaxOverlayItems; an image's copy holds only those.
  std::vector<TOverlayItem> Items;
};
