/*
 * Stores strings and their objects together in one vector, in insertion order or sorted. In sorted
 * mode Add and IndexOf go through the binary search in Find, while Put and Insert throw because
 * they could break the order. Unsorted calls fall back on the base class.
 */
#include "TStringList.h"

#include <algorithm>

std::string TStringList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<size_t>(Index)].s;
}

void TStringList::Put(int Index, const std::string& S) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  FItems[static_cast<size_t>(Index)].s = S;
}

TObject* TStringList::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<size_t>(Index)].object;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FItems[static_cast<size_t>(Index)].object = AObject;
}

void TStringList::Insert(int Index, const std::string& S) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) IndexError(Index);
  FItems.insert(FItems.begin() + Index, Item{S, nullptr});
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

// A sorted list writes to FItems itself, since Insert would throw. If "b" is present, dupIgnore
// returns its index, dupError throws and dupAccept places the new one after its equals.
int TStringList::Add(const std::string& S) {
  if (!FSorted) return TStrings::Add(S);
  int index = 0;
  if (Find(S, index)) {
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) throw EStringListError("String list does not allow duplicates");
    while (index < Count() && AnsiCompareText(FItems[static_cast<size_t>(index)].s, S) == 0) ++index;
  }
  FItems.insert(FItems.begin() + index, Item{S, nullptr});
  return index;
}

int TStringList::IndexOf(const std::string& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int index = 0;
  return Find(S, index) ? index : -1;
}

// The list must be in sorted order. In a, b, b, c a search for "b" gives index 1, the first match,
// and one for "bb" gives false and index 3, the place to insert it.
bool TStringList::Find(const std::string& S, int& Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = AnsiCompareText(FItems[static_cast<size_t>(mid)].s, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // Goes on to the left even after a match, to reach the first of several equals.
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const Item& a, const Item& b) { return AnsiCompareText(a.s, b.s) < 0; });
}

void TStringList::SetSorted(bool Value) {
  if (Value && !FSorted) Sort();
  FSorted = Value;
}
