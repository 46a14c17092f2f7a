#pragma once
// Choosing an overlay layout for an image and turning the values of its items
// into the texts shown over the image.
#include "TOverlayLayout.h"

#include <array>
#include <cstdint>
#include <string>

// The first layout named after the modality (forPrint: modality + "_p"),
// compared without regard to case; the search ends at the first layout without
// columns or rows. Null when none matches.
const TOverlayLayout* FindOverlayLayout(const std::array<TOverlayLayout, kOverlayLayoutCount>& layouts,
                                        const std::string& modality, bool forPrint);

// The display text of an item for the value read from the file: dates and
// times by the item's format, numbers with the user's separators, the window
// items (0028,1050) and (0028,1051) from the image's current window, and the
// label in front.
std::string FormatOverlayValue(const TOverlayItem& item, const std::string& value, int32_t windowCentre,
                               int32_t windowWidth);

// A number in the form "#,##0.0" with the user's separators (FormatSettings).
std::string FormatOverlayNumber(double value);
