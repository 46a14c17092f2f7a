#pragma once
// One annotation or measurement of an image as a line of text: tool, x1, y1,
// x2, y2 and text, separated by the broken bar; points in hundredths of an
// image pixel. A complete angle carries x3, y3, x4, y4 and its value in the
// text field; a measured density its minimum, maximum and mean. Entries stay
// in memory as UTF-8.
#include <cstdint>
#include <string>

// The broken bar U+00A6 in UTF-8.
extern const char* const kAnnotationSeparator;

// The text of an angle whose second leg is missing, and of an empty typed text.
extern const char* const kOpenAnnotationText;

std::string WriteAnnotationEntry(int32_t tool, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 const std::string& text);

// A distance or angle as the entry keeps it: two decimals after a '.', no grouping.
std::string MeasureValueText(double value);

// The leading decimal integer of a field as atoi reads it (blanks, a sign,
// digits), saturated to 32 bits; 0 without digits.
int32_t ReadEntryInteger(const std::string& field);

// Every output starts at 0 or empty, so a short line leaves them defined.
// Returns the tool; the text is everything after the fifth separator.
int32_t ParseAnnotationEntry(const std::string& entry, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                             std::string& text);
// The text field of a complete angle: the second leg and the angle.
void ParseAngleText(const std::string& text, int32_t& x3, int32_t& y3, int32_t& x4, int32_t& y4, double& angle);
// The leading decimal number of a text, '.' as its point; 0 without one.
double ParseMeasureValue(const std::string& text);
// The text field of a measured density.
void ParseDensityText(const std::string& text, int32_t& minimum, int32_t& maximum, int32_t& mean);
