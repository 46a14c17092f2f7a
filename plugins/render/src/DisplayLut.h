#pragma once
// The display lookup tables that shape the grey levels of converted frames.
//
// crtlutL.dat: "XLUT", one version byte (1), one byte with the number of
// tables n (1 to 16), then n tables of 256 bytes; table k maps grey level v to
// the level shown. Without a file the only table is the identity.
#include "DisplayBitmap.h"

#include <cstdint>
#include <string>

namespace render {

// Reads the tables of a file; a bare name is looked up in the program folder.
int16_t readDisplayLuts(int32_t kind, const char* fileName);
// Chooses the table used by the next conversions.
int16_t selectDisplayLut(int32_t index);
// Gives a grey colour table the levels of the chosen table.
void applyDisplayLut(TDisplayColor* colors);
// The folder this library was loaded from, which is the program folder.
std::string libraryFolder();

}  // namespace render
