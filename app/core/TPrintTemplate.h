#pragma once
// Print templates: named paper layouts of the user, read from vorlagen.ini. A
// template is a page in portrait or landscape divided into viewports, each with
// its image grid and display options, and pairs of viewports that show each
// other's scout lines.
#include <array>
#include <cstdint>
#include <string>

constexpr int32_t kPrintTemplateCount = 100;
// Area 0 is never used: a template holds at most 49 viewports, areas 1..49.
constexpr int32_t kTemplateAreaCount = 50;
// Byte limits of the text fields (UTF-8, cut on a character boundary).
constexpr size_t kTemplateNameBytes = 254;
constexpr size_t kTemplateImageBytes = 255;
constexpr size_t kTemplateScoutLinkBytes = 1023;

// One viewport of the page; the edges are fractions 0..1 of the page's width
// (Left, Right) or height (Top, Bottom).
struct TPrintTemplateArea {
  float Left = 0;
  float Top = 0;
  float Bottom = 0;
  float Right = 0;
  uint8_t ShowScout = 0;
  uint8_t ShowScale = 0;
  uint8_t ShowText = 0;
  uint8_t ShowAnnotations = 0;
  uint8_t ShowOrientation = 0;
  uint8_t ShowPalette = 0;
  // The image grid as a layout code.
  int32_t Orientation = 0;
  // 1000 plus the position of the area's last key in its section.
  int32_t Id = 0;
  // The users of a template read areas 1.. up to the first empty one.
  bool IsEmpty() const { return Left == 0 && Top == 0 && Bottom == 0 && Right == 0; }
};

struct TPrintTemplate {
  std::string Name;   // empty: the record is free, and every list of templates ends here
  std::string Image;  // section name + ".bmp"
  int32_t Alignment = 0;  // 1 portrait, any other value landscape
  int32_t ClippingX = 0;  // grid columns and rows of the page in the editor
  int32_t ClippingY = 0;
  // Pairs "a¦b;" of viewport numbers counted from 0 (area k is viewport k - 1).
  std::string ScoutLinks;
  std::array<TPrintTemplateArea, kTemplateAreaCount> Areas;
};

using TPrintTemplateTable = std::array<TPrintTemplate, kPrintTemplateCount>;
