/*
 * Picks the layout for a modality and turns item values into display texts. FormatOverlayValue
 * trims the value, takes one path by the item's format, kind and tag, and puts the label in front
 * last, whichever path was taken.
 */
#include "OverlayTexts.h"

#include "DicomTags.h"
#include "SysUtils.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool isTag(const TOverlayItem& item, const TDicomTag& tag) {
  return item.Group == tag.Group && item.Element == tag.Element;
}

// Characters from..from+count-1 (counted from 0) as far as the text has them.
std::string Piece(const std::string& s, size_t from, size_t count) {
  // The check is needed because substr throws when the start lies beyond the end.
  return from < s.size() ? s.substr(from, count) : std::string();
}

std::string FormatDate(const std::string& value) {
  // Expects year, month and day without separators; a value of any other length is shown as it is.
  if (value.size() != 8) return value;
  return value.substr(6, 2) + "." + value.substr(4, 2) + "." + value.substr(0, 4);
}

std::string FormatTime(const std::string& value) {
  // Missing digits leave their place empty, so "1230" becomes "12:30:"; anything behind the sixth
  // character is dropped.
  return Piece(value, 0, 2) + ":" + Piece(value, 2, 2) + ":" + Piece(value, 4, 2);
}

// The value read as a number and taken to single precision, as the texts show
// it; an empty or non-numeric value, or one beyond single precision, counts as 0.
double ParseNumber(const std::string& value) {
  const double number = std::strtod(value.c_str(), nullptr);
  // Tested before the cast, since converting a double beyond the range of float is undefined.
  if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) return 0;
  return static_cast<float>(number);
}

}  // namespace

const TOverlayLayout* FindOverlayLayout(const std::array<TOverlayLayout, kOverlayLayoutCount>& layouts,
                                        const std::string& modality, bool forPrint) {
  const std::string name = forPrint ? modality + "_p" : modality;
  for (const TOverlayLayout& layout : layouts) {
    if (layout.Cols == 0 || layout.Rows == 0) break;
    if (SameText(layout.Name, name)) return &layout;
  }
  return nullptr;
}

std::string FormatOverlayValue(const TOverlayItem& item, const std::string& value, int32_t windowCentre,
                               int32_t windowWidth) {
  std::string text = Trim(value);
  // Only kind 1 without a format is shown as a number. Any other format than the two below leaves
  // the trimmed value unchanged.
  if (!item.Format.empty() || item.Kind != 1) {
    if (item.Format == "DD.MM.YYYY")
      text = FormatDate(text);
    else if (item.Format == "HH:MM:SS")
      text = FormatTime(text);
  } else if (isTag(item, DicomTag::WindowCenter)) {
    // The value from the file is ignored here, so the text follows the window in use.
    text = std::to_string(windowCentre);
  } else if (isTag(item, DicomTag::WindowWidth)) {
    text = std::to_string(windowWidth);
  } else {
    text = FormatOverlayNumber(ParseNumber(text));
  }
  if (!item.Text.empty()) text = item.Text + " " + text;
  return text;
}

std::string FormatOverlayNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  return FormatFloat("#,##0.0", value);
}
