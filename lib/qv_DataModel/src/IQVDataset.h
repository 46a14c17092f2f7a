#pragma once
#include "TQVString.h"
#include <iosfwd>

class IQVDataElement;
class IQVDatasetIterator;
class QVTagAddress;

// A collection of values addressed by tag address: a DICOM dataset or an XML
// document. Elements and iterators returned by pointer belong to the caller;
// elements passed in stay the caller's.
class IQVDataset {
public:
  virtual void insertElement(const IQVDataElement& element) = 0;
  virtual void addElement(const IQVDataElement* element) = 0;
  virtual IQVDataElement* createElement(const QVTagAddress& address) = 0;
  // Null when nothing is at the address.
  virtual IQVDataElement* getElement(const QVTagAddress& address) = 0;
  // The empty text when nothing is at the address.
  virtual TQVString getValue(const QVTagAddress& address) = 0;
  virtual void removeElement(const QVTagAddress& address) = 0;
  virtual void load(const TQVString& fileName) = 0;
  virtual void save(const TQVString& fileName) = 0;
  virtual void clear() = 0;
  virtual void print(std::ostream& out) = 0;
  virtual void writeDatasetToStream(std::ostream& out) = 0;
  virtual void readDatasetFromStream(std::istream& in) = 0;
  // Replaces the value of an existing element; never creates one.
  virtual void updateElement(const IQVDataElement* element) = 0;
  virtual ~IQVDataset() = default;
  virtual TQVString getName() const = 0;
  virtual IQVDatasetIterator* createIterator() = 0;
};
