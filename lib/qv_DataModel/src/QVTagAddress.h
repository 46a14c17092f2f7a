#pragma once
#include "QVTagAddressElement.h"
#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>

class DcmTag;

// A path of steps that names one value in a DICOM dataset or an XML document;
// the first step is the outermost.
class QVTagAddress {
public:
  QVTagAddress() = default;
  QVTagAddress(uint16_t group, uint16_t element, int32_t index);
  QVTagAddress(const DcmTag& tag, int32_t index);
  // Splits at '/' (empty pieces dropped); only the last step gets the index.
  QVTagAddress(const std::string& path, int32_t index);
  QVTagAddress(const QVTagAddress& other) = default;
  QVTagAddress& operator=(const QVTagAddress& other) = default;
  virtual ~QVTagAddress() = default;

  void pushBack(const QVTagAddressElement& step);
  void pushBack(uint16_t group, uint16_t element, int32_t index);
  void pushFront(const TQVString& name, int32_t index);
  // Both need a non-empty address.
  QVTagAddressElement popFront();
  QVTagAddressElement popBack();

  bool isEmpty() const { return m_steps.empty(); }
  void clear() { m_steps.clear(); }
  size_t size() const { return m_steps.size(); }
  const std::list<QVTagAddressElement>& getSteps() const { return m_steps; }

  // The group of the last step is one of our own private groups; needs a non-empty address.
  bool isOwnPrivateTag() const;

  bool operator==(const QVTagAddress& other) const { return m_steps == other.m_steps; }
  bool operator!=(const QVTagAddress& other) const { return !(*this == other); }

  // Step texts joined by "; ".
  TQVString toString() const;

  // Step count and a blank, then each step's serialised form.
  void writeToStream(std::ostream& out) const;
  // Appends the steps read behind those already held.
  void readFromStream(std::istream& in);

private:
  std::list<QVTagAddressElement> m_steps;
};

QVTagAddress operator+(const QVTagAddress& a, const QVTagAddress& b);
QVTagAddress operator+(const QVTagAddress& a, const QVTagAddressElement& step);

// Every step's print form, with nothing between them.
std::ostream& operator<<(std::ostream& out, const QVTagAddress& address);

// The private groups whose creator is "BRENTHAVEL".
bool isOwnPrivateGroup(uint16_t group);
