/*
 * Walks the elements of a dataset's document forwards and backwards in document order. The free
 * functions find neighbouring elements and skip text and comments; next and previous move
 * m_pCurrent with them, while two flags mark the places before the first and after the last
 * element. The node pointers belong to the dataset, so the generation noted at construction is
 * compared before a node is used. The dataset must outlive the iterator.
 */
#include "QVXMLDatasetIteratorImpl.h"
#include "QVXMLDataElement.h"
#include "QVXMLDataset.h"
#include <xercesc/dom/DOM.hpp>

using namespace XERCES_CPP_NAMESPACE;

namespace {

const DOMNode* firstChildElement(const DOMNode* node) {
  for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) return child;
  return nullptr;
}

const DOMNode* lastChildElement(const DOMNode* node) {
  for (const DOMNode* child = node->getLastChild(); child; child = child->getPreviousSibling())
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) return child;
  return nullptr;
}

const DOMNode* nextSiblingElement(const DOMNode* node) {
  for (const DOMNode* s = node->getNextSibling(); s; s = s->getNextSibling())
    if (s->getNodeType() == DOMNode::ELEMENT_NODE) return s;
  return nullptr;
}

const DOMNode* previousSiblingElement(const DOMNode* node) {
  for (const DOMNode* s = node->getPreviousSibling(); s; s = s->getPreviousSibling())
    if (s->getNodeType() == DOMNode::ELEMENT_NODE) return s;
  return nullptr;
}

// Document order within the subtree of root.
const DOMNode* following(const DOMNode* node, const DOMNode* root) {
  // Children come first, then the nearest later sibling of the node or of an ancestor. The climb
  // stops at root. For r(a(b), c) the order is r, a, b, c.
  if (const DOMNode* child = firstChildElement(node)) return child;
  for (; node && node != root; node = node->getParentNode())
    if (const DOMNode* sibling = nextSiblingElement(node)) return sibling;
  return nullptr;
}

const DOMNode* lastDescendant(const DOMNode* node) {
  while (const DOMNode* last = lastChildElement(node)) node = last;
  return node;
}

const DOMNode* preceding(const DOMNode* node, const DOMNode* root) {
  if (node == root) return nullptr;
  // The element just before a node is the deepest last one in its previous sibling's subtree: in
  // r(a(b), c), c is preceded by b. A first child is preceded by its parent.
  if (const DOMNode* sibling = previousSiblingElement(node)) return lastDescendant(sibling);
  return node->getParentNode();
}

}  // namespace

// The walk covers the root element and everything below it; a root element
// without any child node gives an iterator that is at its end at once.
QVXMLDatasetIteratorImpl::QVXMLDatasetIteratorImpl(QVXMLDataset* dataset)
    : m_pDataset(dataset), m_nGeneration(dataset->getDocumentGeneration()) {
  const DOMDocument* document = dataset->getDocument();
  m_pRoot = document ? document->getDocumentElement() : nullptr;
  m_pCurrent = m_pRoot;
  m_bAtEnd = !m_pRoot || !m_pRoot->hasChildNodes();
}

bool QVXMLDatasetIteratorImpl::isStale() const {
  // After a change of generation the stored nodes may be freed, so they must not be dereferenced
  // any more.
  return m_pDataset->getDocumentGeneration() != m_nGeneration;
}

bool QVXMLDatasetIteratorImpl::isAtEnd() const { return m_bAtEnd || isStale(); }

IQVDatasetIterator* QVXMLDatasetIteratorImpl::next() {
  if (isAtEnd()) {
    m_pCurrent = nullptr;
  } else if (m_bBeforeBegin) {
    // Stepping back from the root left m_pCurrent on it, so clearing the flag makes the root
    // current again.
    m_bBeforeBegin = false;
  } else {
    m_pCurrent = following(m_pCurrent, m_pRoot);
    m_bAtEnd = !m_pCurrent;
  }
  return this;
}

IQVDatasetIterator* QVXMLDatasetIteratorImpl::previous() {
  if (isStale()) return this;
  if (m_bAtEnd) {
    m_bAtEnd = false;
    // Stepping back from the end lands on the last element in document order, which is the root
    // itself if it has no child elements.
    m_pCurrent = m_pRoot ? lastDescendant(m_pRoot) : nullptr;
    m_bBeforeBegin = !m_pCurrent;
  } else if (!m_bBeforeBegin) {
    if (const DOMNode* before = preceding(m_pCurrent, m_pRoot)) m_pCurrent = before;
    else m_bBeforeBegin = true;
  }
  return this;
}

const DOMNode* QVXMLDatasetIteratorImpl::currentNode() const {
  return m_bBeforeBegin || isAtEnd() ? nullptr : m_pCurrent;
}

IQVDataElement* QVXMLDatasetIteratorImpl::getElement() {
  const DOMNode* node = currentNode();
  // Each call builds a new element, which the caller owns; before the beginning, at the end or on
  // a stale iterator the result is null.
  return node ? m_pDataset->createElementFromNode(node) : nullptr;
}

TQVString QVXMLDatasetIteratorImpl::getPosition() const {
  // getNodeName accepts null, so without a current node the position is an empty string.
  return QVXMLDataset::getNodeName(currentNode());
}
