#pragma once
// The string list: strings with objects in memory, optionally kept sorted.
#include "TStrings.h"

#include <vector>

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
public:
  TStringList() = default;
  int Count() const override { return static_cast<int>(FItems.size()); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override { FItems.clear(); }
  // Into a sorted list the string goes to its place (Duplicates decides about equals).
  int Add(const std::string& S) override;
  int IndexOf(const std::string& S) const override;
  // Sorts without regard to case, in the user's order; equal strings keep their order.
  virtual void Sort();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  // Binary search of a sorted list: true when found; Index is the place either way.
  bool Find(const std::string& S, int& Index) const;
  TDuplicates Duplicates = dupIgnore;

private:
  struct Item {
    std::string s;
    TObject* object = nullptr;
  };
  std::vector<Item> FItems;
  bool FSorted = false;
};
