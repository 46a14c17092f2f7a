#pragma once
#include "BQVConfigVariable.h"
#include <list>

// A run of repeated entries of one kind: entry i is the i-th element of the
// entry's name below the parent (counted from the start index), read once,
// until the first index without an element. T derives from BQVConfigVariable;
// the prototype is copied and moved to each entry's address.
template <class T>
class QVConfigList : public BQVConfigVariable {
public:
  // firstEntry: the parent's address followed by the entry's name and start index.
  QVConfigList(TQVString configurationName, const QVTagAddress& firstEntry, const T& prototype,
               bool autoSave, bool loadIfExists)
      : BQVConfigVariable(configurationName, firstEntry, autoSave, loadIfExists),
        m_prototype(prototype) {}

  std::list<T>& read() {
    if (m_bLoaded) return m_entries;
    if (configuration() && !m_address.isEmpty()) {
      QVTagAddress address = m_address;
      QVTagAddressElement pattern = address.popBack();
      for (int32_t index = pattern.getIndex();; pattern.setIndex(++index)) {
        address.pushBack(pattern);
        T entry(m_prototype);
        entry.setTagAddress(address);
        if (!entry.exists()) break;
        m_entries.push_back(entry);
        address.popBack();
      }
    }
    m_bLoaded = true;
    return m_entries;
  }

private:
  std::list<T> m_entries;
  T m_prototype;
};
