/*
 * Compares two datasets by moving one iterator over each in step and matching positions and values
 * as texts. The first difference ends the walk, and an exception counts as not equal.
 */
#include "BQVDataset.h"
#include "IQVDataElement.h"
#include "QVDatasetIterator.h"
#include "QVException.h"
#include "QVTrace.h"
#include <memory>

namespace {

void readPosition(IQVDatasetIterator& iterator, TQVString& position, TQVString& value) {
  position = iterator.getPosition();
  // The element is the caller's to delete and must go before its iterator; it dies on return,
  // while the iterators live on in compare.
  std::unique_ptr<IQVDataElement> element(iterator.getElement());
  value = element ? element->getString() : TQVString();
}

}  // namespace

BQVDataset::BQVDataset(const TQVFilename& name) : m_strName(name) {}

bool BQVDataset::compare(IQVDataset* other) {
  try {
    QVDatasetIterator theirs(other);
    QVDatasetIterator ours(this);
    theirs.next();
    theirs.next();
    ours.next();
    ours.next();
    while (!theirs.isAtEnd() && !ours.isAtEnd()) {
      TQVString theirPosition, theirValue, ourPosition, ourValue;
      readPosition(theirs, theirPosition, theirValue);
      readPosition(ours, ourPosition, ourValue);
      if (theirPosition != ourPosition) {
        QV_TRACE("datasets are not equal");
        return false;
      }
      if (theirValue != ourValue) return false;
      ours.next();
      theirs.next();
    }
    // Both walks must end together; a dataset with one more element at its end leaves its iterator
    // short of the end and gives false.
    if (theirs.isAtEnd() && ours.isAtEnd()) {
      QV_TRACE("datasets are equal");
      return true;
    }
    QV_TRACE("datasets are not equal");
    return false;
  } catch (const QVException& e) {
    QV_TRACE("compare datasets" << e);
    return false;
  } catch (...) {
    QV_TRACE("compare datasets");
    return false;
  }
}
