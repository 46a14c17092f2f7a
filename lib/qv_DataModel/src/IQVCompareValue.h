#pragma once
#include <iosfwd>

class BQVConfigVariable;
class TQVString;

// The rule's side of a simple condition, as text.
class IQVCompareValue {
public:
  virtual ~IQVCompareValue() = default;
  virtual const TQVString& getValue() const = 0;
  // Takes the value from a configuration string; any other variable changes nothing.
  virtual void configure(BQVConfigVariable* variable) = 0;
  // Reads the form after the kind code (see BQVCompareValue::readType).
  virtual void readFromStream(std::istream& in) = 0;
  virtual void writeToStream(std::ostream& out) const = 0;
  virtual IQVCompareValue* clone() const = 0;
};
