#pragma once
// overlay.ini: one section per overlay layout (a modality, or a modality with
// the suffix "_p" for printing) with the grid, the font and the items
//   An=row,column,group,element,kind,text,styles,format
//   AnDesc=description
// read into the 30 records of the overlay-layout table.
#include "TOverlayLayout.h"

#include <array>
#include <string>

// The key ends in "desc", in any case.
bool IsOverlayDescKey(const std::string& Key);
// The item number n of An or AnDesc; never below 0.
int OverlayItemIndex(const std::string& Key);
// Field I of an item value: 0..5 as written, 6..9 "1"/"0" for BOLD, ITALIC,
// UNDERLINE and STRIKEOUT in the styles, 10 the format; "" for any other I.
std::string OverlayItemField(const std::string& Value, int I);

// Clears the table and fills it from the file, the layouts in the order of
// their sections. A missing file leaves it empty. Sections without columns or
// rows, layouts beyond the 30th, keys that are not An or AnDesc, item numbers
// above 99 and items whose group or element is no number are left out; texts
// are cut to 254 bytes.
void ReadOverlayLayouts(const std::string& Path, std::array<TOverlayLayout, kOverlayLayoutCount>& Layouts);
