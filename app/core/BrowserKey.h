#pragma once
// Browser keys: the "¦"-separated texts that the items of the browser trees carry.
// Field n is the text between the n-th and the (n + 1)-th separator (field 0 before
// the first); a field exists only when a separator follows it.
#include <array>
#include <cstdint>
#include <string>

class TElTreeItem;

// "¦" (U+00A6) in UTF-8.
constexpr char kBrowserKeySeparator[] = "\xC2\xA6";
constexpr int kBrowserKeyFields = 10;
// "§" (U+00A7) in UTF-8: in a study date text, what follows it is the study key.
constexpr char kStudyKeyMark[] = "\xC2\xA7";

using TBrowserKeyFields = std::array<std::string, kBrowserKeyFields>;

// Fields 0 to 9 of a key; the missing ones empty.
TBrowserKeyFields SplitBrowserKey(const std::string& Key);

// The small-letter form in which keys and key prefixes are compared: every letter
// lowered, umlaut capitals too. Every comparison of keys goes through it.
std::string BrowserKeyLower(const std::string& Key);

// The key of a tree item, owned by the item through its Data, with its small-letter
// form: the searches compare keys without regard to case, rows times items. Patient is
// the number of the patient item the item belongs to (TBrowserPatients): two patients
// of one name, birth date and sex have items of the same texts, told apart by it.
struct TBrowserKey {
  std::string Text;
  std::string Lower;
  int32_t Patient = 0;

  bool empty() const { return Text.empty(); }
  // The same item's key: the same text, without regard to case, of the same patient.
  bool Same(const TBrowserKey& Other) const { return Patient == Other.Patient && Lower == Other.Lower; }
};
// A key of that text and patient.
TBrowserKey MakeBrowserKey(const std::string& Text, int32_t Patient);

// The item's key, or null when it has none.
const TBrowserKey* ItemBrowserKey(const TElTreeItem* Item);
// A copy of the item's key; an empty key when it has none.
TBrowserKey ItemKey(const TElTreeItem* Item);
// The item's key text; empty when it has none.
const std::string& ItemKeyText(const TElTreeItem* Item);
// Gives the item a key of that patient, or replaces the one it has.
void SetItemKey(TElTreeItem* Item, const std::string& Key, int32_t Patient);
// Frees the item's key: what the browser panels do when an item is deleted.
void FreeItemKey(TElTreeItem* Item);
