/*
 * Reads print templates from an ini file into a fixed table, and finds, numbers and erases their
 * sections. ReadPrintTemplates visits the VORLAGE_n sections by rising n through
 * forEachTemplateSection; for each accepted one, readAreas splits keys of the form "VP_k->word"
 * into area number and field kind, and setField stores the value. TemplateAreaKey builds the same
 * form that TemplateAreaIndex and TemplateKeyKind take apart, so the three have to change
 * together. The functions that are given a path each open the file for themselves.
 */
#include "PrintTemplateFile.h"

#include "CoreText.h"
#include "LayoutCode.h"
#include "MessageBox.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TStringList.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The order is tied to the tk constants: the word of a kind stands at index kind - 1, for building
// keys as well as for reading them.
const char* const kKeyWords[] = {"Left",     "Top",      "Bottom",          "Right",           "ShowScout",  "ShowScale",
                                 "ShowText", "ShowAnnotations", "ShowOrientation", "ShowPalette", "Orientation"};
// Two bytes in UTF-8, so code that steps over the mark has to use its size and not 1.
const std::string kLinkMark = "\xC2\xA6";  // "¦"
constexpr int32_t kFirstArea = 1;
constexpr int32_t kLastArea = kTemplateAreaCount - 1;

// A fraction of the page: 0..1, and 0 for what is no number.
float pageFraction(double value) {
  // Needed before clamp, which would pass NaN through. Infinity becomes 0 as well, not 1.
  if (!std::isfinite(value)) return 0;
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// The layout code of a value; 1 for a value that is no code, so that every area
// has an image grid.
int32_t layoutCodeOf(double value) {
  // Written as a negation so that NaN fails too. It also keeps the cast below within the range of
  // int32_t.
  if (!(value >= 1 && value < 16)) return 1;
  // The fraction is cut off, so 5.7 gives code 5. Codes 4 and 10 pass the range check but have no
  // grid and end as 1.
  const int32_t code = static_cast<int32_t>(value);
  return LayoutGrid(code).Panels() > 0 ? code : 1;
}

void setField(TPrintTemplateArea& area, int kind, double v) {
  // Any value other than 0 switches a flag on, negative ones included.
  const uint8_t flag = v != 0 ? 1 : 0;
  switch (kind) {
    case tkLeft: area.Left = pageFraction(v); break;
    case tkTop: area.Top = pageFraction(v); break;
    case tkBottom: area.Bottom = pageFraction(v); break;
    case tkRight: area.Right = pageFraction(v); break;
    case tkShowScout: area.ShowScout = flag; break;
    case tkShowScale: area.ShowScale = flag; break;
    case tkShowText: area.ShowText = flag; break;
    case tkShowAnnotations: area.ShowAnnotations = flag; break;
    case tkShowOrientation: area.ShowOrientation = flag; break;
    case tkShowPalette: area.ShowPalette = flag; break;
    case tkOrientation: area.Orientation = layoutCodeOf(v); break;
    default: break;
  }
}

// The VP_ keys of a section, in file order; p counts every key of the section.
void readAreas(const TIniFile& ini, const std::string& section, TPrintTemplate& entry) {
  TStringList lines;
  ini.ReadSectionValues(section, &lines);
  for (int p = 0; p < lines.Count(); ++p) {
    const std::string line = lines[p];
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    if (key.compare(0, 3, "VP_") != 0) continue;
    const int k = TemplateAreaIndex(key);
    // Checked before the kind is looked up, because TemplateKeyKind shows a message box for a word
    // it does not know. A key without '-' has index 0 and is skipped here.
    if (k < kFirstArea || k > kLastArea) continue;
    const int kind = TemplateKeyKind(key);
    // A line without '=' counts as the value 0.
    const double v = eq == std::string::npos ? 0 : TIniFile::ValueToFloat(line.substr(eq + 1), 0);
    TPrintTemplateArea& area = entry.Areas[static_cast<size_t>(k)];
    // Each key of the area overwrites the Id, so the last one decides: keys at positions 3 and 7
    // leave 1007.
    area.Id = 1000 + p;
    setField(area, kind, v);
  }
}

// The section names of the file, and for each VORLAGE_n (n 0..99) that exists
// calls Visit(n, section) until it returns false.
template <class Visit>
void forEachTemplateSection(const TIniFile& ini, Visit visit) {
  TStringList sections;
  ini.ReadSections(&sections);
  for (int32_t n = 0; n < kPrintTemplateCount; ++n) {
    const std::string section = TemplateSectionName(n);
    // A missing number is passed over and does not end the walk; only the visitor's false does.
    if (sections.IndexOf(section) >= 0 && !visit(n, section)) return;
  }
}

}  // namespace

std::string TemplateSectionName(int32_t n) { return "VORLAGE_" + std::to_string(n); }

std::string TemplateAreaKey(int32_t k, int kind) {
  // A kind outside the known range gives a key that ends with "->".
  const std::string word = kind >= tkLeft && kind <= tkLastKind ? kKeyWords[kind - 1] : "";
  return "VP_" + std::to_string(k) + "->" + word;
}

int TemplateAreaIndex(const std::string& Key) {
  const size_t dash = Key.find('-');
  if (dash == std::string::npos) return 0;
  // Takes the last underscore before the dash: in "VP_12->Left" they stand at 2 and 5, which
  // leaves "12".
  const size_t underscore = Key.rfind('_', dash);
  const size_t from = underscore == std::string::npos ? 0 : underscore + 1;
  return LeadingInt32(Key.substr(from, dash - from), false);
}

int TemplateKeyKind(const std::string& Key) {
  // Without a '>' the word stays empty, matches no key word and ends in the message below.
  const size_t gt = Key.find('>');
  const std::string word = gt == std::string::npos ? std::string() : Key.substr(gt + 1);
  for (int kind = tkLeft; kind <= tkLastKind; ++kind)
    if (SameText(word, kKeyWords[kind - 1])) return kind;
  MessageBox(nullptr, word, "xLumo - Unknown Type", MB_OK | MB_ICONERROR);
  return tkUnknown;
}

void ReadPrintTemplates(const std::string& Path, TPrintTemplateTable& Table) {
  // Cleared first, so that a file with fewer templates leaves none of the earlier ones behind.
  Table.fill(TPrintTemplate());
  TIniFile ini(Path);
  // Every template from one state of the file (parsed once): another viewer may write
  // it meanwhile.
  ini.BeginUpdate();
  size_t next = 0;
  forEachTemplateSection(ini, [&](int32_t, const std::string& section) {
    const std::string name = ini.ReadString(section, "Name", "");
    const std::string image = ini.ReadString(section, "Image", "");
    const int alignment = ini.ReadInteger(section, "Alignment", -1);
    // Such a section would end every list of templates at its record.
    if (name.empty() || image.empty() || alignment <= 0) return true;
    // Advances for accepted sections only: if just VORLAGE_2 and VORLAGE_7 are usable, they fill
    // records 0 and 1. The record number is therefore not the section number.
    TPrintTemplate& entry = Table[next++];
    entry.Name = Utf8Prefix(name, kTemplateNameBytes);
    entry.Image = Utf8Prefix(image, kTemplateImageBytes);
    entry.ScoutLinks = Utf8Prefix(ini.ReadString(section, "ScoutLinks", ""), kTemplateScoutLinkBytes);
    entry.Alignment = alignment;
    entry.ClippingX = ini.ReadInteger(section, "ClippingX", 20);
    entry.ClippingY = ini.ReadInteger(section, "ClippingY", 28);
    readAreas(ini, section, entry);
    return true;
  });
}

std::vector<std::string> TemplateNames(const TPrintTemplateTable& Table) {
  std::vector<std::string> names;
  for (const TPrintTemplate& t : Table) {
    // The first record without a name ends the list, which works because ReadPrintTemplates fills
    // the table without gaps and skips unnamed sections.
    if (t.Name.empty()) break;
    names.push_back(t.Name);
  }
  return names;
}

std::string FreeTemplateSection(const std::string& Path) {
  TStringList sections;
  TIniFile(Path).ReadSections(&sections);
  std::set<int32_t> taken;
  for (int i = 0; i < std::min(sections.Count(), kPrintTemplateCount); ++i) {
    const std::string name = sections[i];
    // The number is read behind the first underscore whatever stands before it, so a section "X_3"
    // takes 3 just as VORLAGE_3 does.
    const size_t underscore = name.find('_');
    const std::string rest = underscore == std::string::npos ? name : name.substr(underscore + 1);
    taken.insert(LeadingInt32(rest, false));
  }
  for (int32_t n = 0; n < kPrintTemplateCount; ++n)
    if (!taken.count(n)) return TemplateSectionName(n);
  // Empty when every number is taken; the caller has to check for it before writing.
  return std::string();
}

bool TemplateExists(const std::string& Path, const std::string& Name) {
  const TIniFile ini(Path);
  bool found = false;
  forEachTemplateSection(ini, [&](int32_t, const std::string& section) {
    // An exact comparison, in which letter case counts. Returning false on a match ends the walk,
    // so a later section cannot overwrite the result.
    found = ini.ReadString(section, "Name", "") == Name;
    return !found;
  });
  return found;
}

void EraseTemplateSection(const std::string& Path, const std::string& Name) {
  TIniFile ini(Path);
  // Filled during the walk and erased after it, so the sections do not change while they are being
  // visited. If several sections bear the name, the one with the lowest number goes.
  std::string match;
  forEachTemplateSection(ini, [&](int32_t, const std::string& section) {
    if (ini.ReadString(section, "Name", "") == Name) match = section;
    return match.empty();
  });
  if (!match.empty()) ini.EraseSection(match);
}

std::vector<std::string> ScoutLinkPieces(const std::string& Links) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Each piece has to be closed by a semicolon: "a;b;" gives "a" and "b", and text behind the last
  // one is not returned.
  for (size_t semicolon = Links.find(';'); semicolon != std::string::npos; semicolon = Links.find(';', start)) {
    pieces.push_back(Links.substr(start, semicolon - start));
    start = semicolon + 1;
  }
  return pieces;
}

// For "2¦5", Which = 1 gives 2 and any other Which gives 5; a pair without the mark gives 0.
int32_t ScoutLinkPart(const std::string& Pair, int Which) {
  const size_t mark = Pair.rfind(kLinkMark);
  if (mark == std::string::npos) return 0;
  return Which == 1 ? LeadingInt32(Pair.substr(0, mark), true) : LeadingInt32(Pair.substr(mark + kLinkMark.size()), true);
}
