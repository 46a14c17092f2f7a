#pragma once
#include "TQVString.h"

class IQVDataElement;

// Walks the elements of a dataset; elements it returns belong to the caller
// and must be deleted before the iterator.
class IQVDatasetIterator {
public:
  virtual ~IQVDatasetIterator() = default;
  virtual IQVDatasetIterator* next() = 0;
  virtual IQVDatasetIterator* previous() = 0;
  virtual IQVDataElement* current() = 0;
  virtual bool isBeforeBegin() const = 0;
  virtual bool isAtEnd() const = 0;
  // Null when there is no element at the position.
  virtual IQVDataElement* getElement() = 0;
  // Equal for equal positions of two datasets of one kind; empty without element.
  virtual TQVString getPosition() const = 0;
  virtual void* reserved() = 0;
};
