#pragma once
#include "IQVDatasetIterator.h"
#include <cstdint>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

class QVXMLDataset;

// Walks the elements of an XML dataset in document order: the root element
// first, each element before its children. When the dataset's document is
// replaced or an element removed, the iterator is at its end.
class QVXMLDatasetIteratorImpl : public virtual IQVDatasetIterator {
public:
  explicit QVXMLDatasetIteratorImpl(QVXMLDataset* dataset);
  ~QVXMLDatasetIteratorImpl() override = default;

  IQVDatasetIterator* next() override;
  IQVDatasetIterator* previous() override;
  IQVDataElement* current() override { return getElement(); }
  bool isBeforeBegin() const override { return m_bBeforeBegin; }
  bool isAtEnd() const override;
  IQVDataElement* getElement() override;
  // The element's tag name.
  TQVString getPosition() const override;
  void* reserved() override { return nullptr; }

private:
  bool isStale() const;
  const XERCES_CPP_NAMESPACE::DOMNode* currentNode() const;

  QVXMLDataset* m_pDataset;
  uint32_t m_nGeneration = 0;
  bool m_bAtEnd = true;
  bool m_bBeforeBegin = true;
  const XERCES_CPP_NAMESPACE::DOMNode* m_pRoot = nullptr;
  const XERCES_CPP_NAMESPACE::DOMNode* m_pCurrent = nullptr;
};
