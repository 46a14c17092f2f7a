#pragma once
// The items of a list control: texts the widget holds, objects kept beside them,
// and the sorted insertion a Sorted control asks for.
#include "SysUtils.h"
#include "TStrings.h"

#include <string>
#include <utility>
#include <vector>

class TItemStrings : public TStrings {
public:
  TObject* GetObject(int Index) const override {
    check(Index);
    return m_objects[size_t(Index)];
  }
  void PutObject(int Index, TObject* AObject) override {
    check(Index);
    m_objects[size_t(Index)] = AObject;
  }
  int Add(const std::string& S) override {
    int index = Count();
    if (Sorted()) {
      index = 0;
      while (index < Count() && AnsiCompareText(Get(index), S) <= 0) ++index;
    }
    Insert(index, S);
    return index;
  }
  // Inserts every item anew in sorted order, each object with its text.
  void Resort() {
    std::vector<std::pair<std::string, TObject*>> items;
    for (int i = 0; i < Count(); ++i) items.emplace_back(Get(i), m_objects[size_t(i)]);
    Clear();
    for (auto& [text, object] : items) PutObject(Add(text), object);
  }

protected:
  virtual bool Sorted() const = 0;
  void check(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
  }
  std::vector<TObject*> m_objects;
};
