/*
 * Builds the common list operations on a few virtual methods, so a derived list supplies storage
 * and inherits the rest. Get, Count, Insert, Delete and Clear are required; the object methods
 * here only check the index and keep nothing. Bulk changes run between BeginUpdate and EndUpdate,
 * and these pairs nest, as when Assign calls AddStrings.
 */
#include "TStrings.h"

#include "AtomicFile.h"

void TStrings::IndexError(int Index) const {
  throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TStrings::Put(int Index, const std::string& S) {
  // Fetched first, because Delete drops the object along with the string.
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

TObject* TStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return nullptr;
}

void TStrings::PutObject(int Index, TObject*) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

int TStrings::Add(const std::string& S) {
  const int index = Count();
  Insert(index, S);
  return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
  // Add may return the index of an existing equal string, as a sorted list with dupIgnore does;
  // that item's object is then replaced.
  const int index = Add(S);
  PutObject(index, AObject);
  return index;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Exchange(int Index1, int Index2) {
  const std::string s1 = Get(Index1), s2 = Get(Index2);
  TObject* o1 = GetObject(Index1);
  TObject* o2 = GetObject(Index2);
  Put(Index1, s2);
  PutObject(Index1, o2);
  Put(Index2, s1);
  PutObject(Index2, o1);
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  const std::string s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  // NewIndex counts after this removal: moving 0 to 2 in a, b, c gives b, c, a.
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
}

int TStrings::IndexOf(const std::string& S) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Get(i), S)) return i;
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  // Searching for null finds the first item without an object.
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::AddStrings(const TStrings& Strings) {
  BeginUpdate();
  for (int i = 0; i < Strings.Count(); ++i) AddObject(Strings.Get(i), Strings.GetObject(i));
  EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
  // Clear would otherwise empty the source before it is copied.
  if (&Source == this) return;
  BeginUpdate();
  Clear();
  AddStrings(Source);
  EndUpdate();
}

std::string TStrings::Text() const {
  std::string t;
  for (int i = 0; i < Count(); ++i) t += Get(i) + "\n";
  return t;
}

void TStrings::SetText(const std::string& Value) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  while (start < Value.size()) {
    const size_t end = Value.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(Value.substr(start));
      break;
    }
    Add(Value.substr(start, end - start));
    // Skips CR LF as one break. "a\r\n\nb" gives "a", an empty line and "b", while a break at the
    // very end adds no empty line.
    start = end + ((Value[end] == '\r' && end + 1 < Value.size() && Value[end + 1] == '\n') ? 2 : 1);
  }
  EndUpdate();
}

void TStrings::LoadFromFile(const std::string& FileName) {
  std::string bytes;
  // A failed read throws before the list is touched, so the old content stays.
  if (!uidetail::ReadWholeFile(FileName, bytes)) throw EFOpenError("Cannot open file \"" + FileName + "\"");
  LoadFromBytes(bytes);
}

void TStrings::LoadFromBytes(const std::string& Bytes) { SetText(uidetail::DecodeText(Bytes)); }

void TStrings::SaveToFile(const std::string& FileName) const {
  std::string bytes;
  for (int i = 0; i < Count(); ++i) bytes += Get(i) + "\r\n";
  if (!uidetail::WriteFileAtomically(FileName, bytes))
    throw EFCreateError("Cannot create file \"" + FileName + "\"");
}
