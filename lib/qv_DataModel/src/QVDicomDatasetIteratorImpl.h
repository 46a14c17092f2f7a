#pragma once
#include "IQVDatasetIterator.h"
#include "QVTagAddressElement.h"
#include <cstdint>
#include <list>
#include <stack>

class DcmDataset;
class DcmElement;
class DcmItem;
class QVDicomDataset;

// Walks every element of a DICOM dataset depth first, a sequence's items in
// place of the sequence, on its own copy of the dataset taken at construction.
// An element's address is its path: (sequence, 0), (FFFE,E000, 0) per level,
// then the element; later items share the path of the first.
class QVDicomDatasetIteratorImpl : public virtual IQVDatasetIterator {
public:
  // Starts on the first element.
  explicit QVDicomDatasetIteratorImpl(QVDicomDataset* dataset);
  QVDicomDatasetIteratorImpl(const QVDicomDatasetIteratorImpl&) = delete;
  QVDicomDatasetIteratorImpl& operator=(const QVDicomDatasetIteratorImpl&) = delete;
  ~QVDicomDatasetIteratorImpl() override;

  IQVDatasetIterator* next() override;
  // Steps the index back without visiting anything; next then visits again.
  IQVDatasetIterator* previous() override;
  IQVDataElement* current() override { return getElement(); }
  bool isBeforeBegin() const override { return m_bBeforeBegin; }
  bool isAtEnd() const override { return m_bAtEnd; }
  IQVDataElement* getElement() override;
  // "0x<group> , 0x<element>" in upper-case hexadecimal.
  TQVString getPosition() const override;
  void* reserved() override { return nullptr; }

private:
  DcmDataset* m_pCopy;
  DcmItem* m_pContainer;
  DcmElement* m_pCurrent = nullptr;
  std::stack<DcmItem*> m_containers;
  std::stack<uint32_t> m_indexes;
  std::stack<uint32_t> m_itemNumbers;
  std::list<QVTagAddressElement> m_path;
  uint32_t m_nIndex = 0;
  uint32_t m_nItemNumber = 0;
  bool m_bAtEnd = false;
  bool m_bBeforeBegin = false;
};
