/*
 * Flattens a dataset into a run of its non-sequence elements, each with its tag path. next does
 * the walking: it descends into items with three parallel stacks instead of recursion and leaves
 * the element found in m_pCurrent, from which getElement and getPosition answer.
 */
#include "QVDicomDatasetIteratorImpl.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcsequen.h>

QVDicomDatasetIteratorImpl::QVDicomDatasetIteratorImpl(QVDicomDataset* dataset)
    : m_pCopy(dataset->getDcmDatasetCopy()), m_pContainer(m_pCopy) {
  // An empty dataset sets both flags, so next returns at once and m_pCurrent stays null.
  m_bAtEnd = m_bBeforeBegin = m_pCopy->card() == 0;
  next();
}

QVDicomDatasetIteratorImpl::~QVDicomDatasetIteratorImpl() { delete m_pCopy; }

IQVDatasetIterator* QVDicomDatasetIteratorImpl::next() {
  if (m_bAtEnd) return this;
  if (m_bBeforeBegin) {
    m_bBeforeBegin = false;
    m_nIndex = 0;
    return this;
  }
  m_nItemNumber = 0;
  for (;;) {
    DcmElement* element = m_pContainer->getElement(m_nIndex);
    if (!element) {
      if (m_containers.empty()) {
        m_bAtEnd = true;
        m_pCurrent = nullptr;
        return this;
      }
      // Leave the item; look at its sequence again for the next item.
      m_path.resize(2 * m_containers.size() - 1);
      // The saved index is that of the sequence itself. With a two-item sequence at index 2,
      // leaving item 0 restores index 2 with item number 1; after item 1, number 2 finds no item
      // and the index moves to 3.
      m_pContainer = m_containers.top();
      m_nIndex = m_indexes.top();
      m_nItemNumber = m_itemNumbers.top() + 1;
      m_containers.pop();
      m_indexes.pop();
      m_itemNumbers.pop();
      continue;
    }
    const QVTagAddressElement step(element->getGTag(), element->getETag(), 0);
    // At depth d the path holds 2d steps for the enclosing levels, plus one for the element, which
    // a sibling replaces.
    if (m_path.size() == 2 * m_containers.size() + 1) m_path.back() = step;
    else m_path.push_back(step);
    if (element->ident() != EVR_SQ) {
      m_pCurrent = element;
      // The index runs one ahead of m_pCurrent, so a single previous makes next return the same
      // element again.
      ++m_nIndex;
      return this;
    }
    DcmItem* item = static_cast<DcmSequenceOfItems*>(element)->getItem(m_nItemNumber);
    // No item left, or an empty sequence, which thus yields nothing.
    if (!item) {
      ++m_nIndex;
      m_nItemNumber = 0;
      continue;
    }
    m_containers.push(m_pContainer);
    m_indexes.push(m_nIndex);
    m_itemNumbers.push(m_nItemNumber);
    m_pContainer = item;
    m_nIndex = 0;
    m_nItemNumber = 0;
    m_path.emplace_back(0xFFFE, 0xE000, 0);
  }
}

IQVDatasetIterator* QVDicomDatasetIteratorImpl::previous() {
  if (m_bAtEnd) m_bAtEnd = false;
  else if (m_bBeforeBegin) return this;
  else if (m_nIndex > 0) --m_nIndex;
  else m_bBeforeBegin = true;
  return this;
}

IQVDataElement* QVDicomDatasetIteratorImpl::getElement() {
  if (!m_pCurrent) return nullptr;
  QVTagAddress address;
  for (const QVTagAddressElement& step : m_path) address.pushBack(step);
  // The wrapped element belongs to m_pCopy, which the destructor deletes.
  return new QVDicomDataElement(m_pCurrent, false, address);
}

TQVString QVDicomDatasetIteratorImpl::getPosition() const {
  if (!m_pCurrent) return TQVString();
  TQVString group, element;
  group.setHex(m_pCurrent->getGTag(), "0x");
  element.setHex(m_pCurrent->getETag(), "0x");
  return group + " , " + element;
}
