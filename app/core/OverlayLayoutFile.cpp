/*
 * Reads the overlay file into a fixed table of layouts. ReadOverlayLayouts walks the sections in
 * order and gives each usable one the next free record; readItems then goes through the lines of
 * the section, and readItem takes each value apart with OverlayItemField. An item and its
 * description may come in either order, since both reach the record through itemOf, which creates
 * it on demand. The grid size has to be stored before the items are read, because their half flags
 * are derived from it.
 */
#include "OverlayLayoutFile.h"

#include "CoreText.h"
#include "QVTrace.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TStringList.h"

#include <cctype>

namespace {

constexpr size_t kTextBytes = 254;
constexpr int kItemFields = 8;

// "A", decimal digits, and optionally "desc" in any case.
bool isItemKey(const std::string& key) {
  // Starts behind the "A", so i == 1 after the loop means that no digit followed. "A12DESC" stops
  // at i = 3 and leaves "DESC".
  size_t i = 1;
  while (i < key.size() && std::isdigit(static_cast<unsigned char>(key[i]))) ++i;
  if (key.empty() || key[0] != 'A' || i == 1) return false;
  return i == key.size() || LowerCase(key.substr(i)) == "desc";
}

// The eight comma-separated fields of an item value; missing ones are empty.
std::array<std::string, kItemFields> itemFields(const std::string& value) {
  std::array<std::string, kItemFields> fields;
  // The added comma closes the last field, so it is found like the others. "a,b" gives "a", "b"
  // and six empty fields; text behind the eighth comma is dropped.
  const std::string text = value + ",";
  size_t start = 0;
  for (int k = 0; k < kItemFields; ++k) {
    const size_t comma = text.find(',', start);
    if (comma == std::string::npos) break;
    fields[static_cast<size_t>(k)] = text.substr(start, comma - start);
    start = comma + 1;
  }
  return fields;
}

TOverlayItem& itemOf(TOverlayLayout& layout, int n) {
  // Numbers may have gaps: A5 as the first item of an empty list creates items 0 to 5. Growing may
  // move the items, so do not keep a reference across calls.
  if (layout.Items.size() <= static_cast<size_t>(n)) layout.Items.resize(static_cast<size_t>(n) + 1);
  return layout.Items[static_cast<size_t>(n)];
}

// Fills item n from its value; false (the item untouched) when the group or
// the element is no number.
bool readItem(TOverlayLayout& layout, int n, const std::string& value) {
  int group = 0, element = 0;
  // Both numbers are checked before itemOf is called, so a rejected line does not create an item.
  if (!TryStrToInt(OverlayItemField(value, 2), group) || !TryStrToInt(OverlayItemField(value, 3), element))
    return false;
  TOverlayItem& item = itemOf(layout, n);
  item.Row = LeadingInt32(OverlayItemField(value, 0), true);
  item.Col = LeadingInt32(OverlayItemField(value, 1), true);
  item.Group = group;
  item.Element = element;
  item.Kind = LeadingInt32(OverlayItemField(value, 4), true);
  item.Text = Utf8Prefix(OverlayItemField(value, 5), kTextBytes);
  item.Bold = OverlayItemField(value, 6) == "1";
  item.Italic = OverlayItemField(value, 7) == "1";
  item.Underline = OverlayItemField(value, 8) == "1";
  item.StrikeOut = OverlayItemField(value, 9) == "1";
  item.Format = Utf8Prefix(OverlayItemField(value, 10), kTextBytes);
  // Integer division: with 5 columns, columns 0 and 1 count as the left half and the middle column
  // 2 does not. Rows follow the same rule.
  item.LeftHalf = item.Col < layout.Cols / 2 ? 1 : 0;
  item.UpperHalf = item.Row < layout.Rows / 2 ? 1 : 0;
  return true;
}

void readItems(const TIniFile& ini, const std::string& section, TOverlayLayout& layout) {
  TStringList lines;
  ini.ReadSectionValues(section, &lines);
  for (int k = 0; k < lines.Count(); ++k) {
    const std::string line = lines[k];
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (!isItemKey(key)) continue;
    const int n = OverlayItemIndex(key);
    // Has to come before itemOf, which would otherwise grow the list to whatever number the file
    // names.
    if (n >= kMaxOverlayItems) continue;
    if (IsOverlayDescKey(key))
      itemOf(layout, n).Desc = Utf8Prefix(value, kTextBytes);
    else if (!readItem(layout, n, value))
      QV_TRACE("overlay.ini [" << section << "] " << key << ": group or element is no number");
  }
}

}  // namespace

bool IsOverlayDescKey(const std::string& Key) {
  return Key.size() >= 4 && LowerCase(Key.substr(Key.size() - 4)) == "desc";
}

int OverlayItemIndex(const std::string& Key) {
  // A capital 'D' ends the number: in "A12Desc" it stands at 3, which leaves "12". Without one, as
  // in "A12" or "A12desc", the leading number behind the first character is taken.
  const size_t d = Key.find('D', 1);
  int n = 0;
  if (d == std::string::npos || !TryStrToInt(Key.substr(1, d - 1), n) || n < 0)
    n = Key.size() > 1 ? LeadingInt32(Key.substr(1), true) : 0;
  return n < 0 ? 0 : n;
}

std::string OverlayItemField(const std::string& Value, int I) {
  const std::array<std::string, kItemFields> fields = itemFields(Value);
  static const char* const kStyles[] = {"BOLD", "ITALIC", "UNDERLINE", "STRIKEOUT"};
  if (I >= 0 && I <= 5) return fields[static_cast<size_t>(I)];
  // The style words are searched for anywhere in field 6 and in capitals only, so the character
  // between them does not matter: "BOLD+ITALIC" gives "1" for 6 and 7.
  if (I >= 6 && I <= 9) return fields[6].find(kStyles[I - 6]) != std::string::npos ? "1" : "0";
  if (I == 10) return fields[7];
  return std::string();
}

void ReadOverlayLayouts(const std::string& Path, std::array<TOverlayLayout, kOverlayLayoutCount>& Layouts) {
  Layouts.fill(TOverlayLayout());
  TIniFile ini(Path);
  // Every layout from one state of the file: another viewer may write it meanwhile.
  ini.BeginUpdate();
  TStringList sections;
  ini.ReadSections(&sections);
  size_t next = 0;
  for (int s = 0; s < sections.Count() && next < Layouts.size(); ++s) {
    const std::string name = sections[s];
    const std::string font = ini.ReadString(name, "Font", "Arial");
    const int cols = ini.ReadInteger(name, "Cols", 0);
    const int rows = ini.ReadInteger(name, "Rows", 0);
    const int fontSize = ini.ReadInteger(name, "FontSize", 14);
    // A grid without columns or rows has nowhere to put an item.
    if (cols <= 0 || rows <= 0) continue;
    // Advances for accepted sections only, so the filled records follow each other without a gap.
    // FindOverlayLayout relies on this when it stops at the first record without a grid.
    TOverlayLayout& layout = Layouts[next++];
    layout.Name = Utf8Prefix(name, kTextBytes);
    layout.Font = Utf8Prefix(font, kTextBytes);
    layout.FontSize = fontSize;
    layout.Cols = cols;
    layout.Rows = rows;
    readItems(ini, name, layout);
  }
}
