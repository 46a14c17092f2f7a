/*
 * Splits browser keys into fields and manages the key object that each tree item carries behind
 * its untyped Data pointer. SetItemKey allocates that object, the Item functions read it and
 * FreeItemKey deletes it, so Data must hold nothing but a TBrowserKey or null.
 */
#include "BrowserKey.h"

#include "SysUtils.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"

#include <cstring>

TBrowserKeyFields SplitBrowserKey(const std::string& Key) {
  TBrowserKeyFields fields;
  const size_t width = std::strlen(kBrowserKeySeparator);
  size_t start = 0;
  for (int n = 0; n < kBrowserKeyFields; ++n) {
    const size_t end = Key.find(kBrowserKeySeparator, start);
    // Text without a separator after it is dropped: "A¦B¦C" gives "A" and "B", and field 2 stays
    // empty.
    if (end == std::string::npos) break;
    fields[static_cast<size_t>(n)] = Key.substr(start, end - start);
    start = end + width;
  }
  return fields;
}

std::string BrowserKeyLower(const std::string& Key) { return AnsiLowerCase(Key); }

const TBrowserKey* ItemBrowserKey(const TElTreeItem* Item) {
  return Item ? static_cast<const TBrowserKey*>(Item->Data) : nullptr;
}

TBrowserKey ItemKey(const TElTreeItem* Item) {
  const TBrowserKey* key = ItemBrowserKey(Item);
  return key ? *key : TBrowserKey();
}

const std::string& ItemKeyText(const TElTreeItem* Item) {
  // Static, so that the returned reference stays valid for an item without a key.
  static const std::string none;
  const TBrowserKey* key = ItemBrowserKey(Item);
  return key ? key->Text : none;
}

TBrowserKey MakeBrowserKey(const std::string& Text, int32_t Patient) {
  return TBrowserKey{Text, BrowserKeyLower(Text), Patient};
}

void SetItemKey(TElTreeItem* Item, const std::string& Key, int32_t Patient) {
  // An existing key object is overwritten in place, so pointers from ItemBrowserKey stay valid but
  // see the new text.
  auto* key = static_cast<TBrowserKey*>(Item->Data);
  if (!key) {
    key = new TBrowserKey;
    Item->Data = key;
  }
  *key = MakeBrowserKey(Key, Patient);
}

void FreeItemKey(TElTreeItem* Item) {
  if (!Item) return;
  delete static_cast<TBrowserKey*>(Item->Data);
  Item->Data = nullptr;
  // A series dropped after its item went opens nothing.
  if (NEWDATAFORM && NEWDATAFORM->DragItem == Item) NEWDATAFORM->DragItem = nullptr;
}
