#pragma once
#include "BQVCompareValue.h"
#include "IQVEvent.h"

// An event type, held as the decimal text of its value.
class QVEventTypeValue : public BQVCompareValue {
public:
  explicit QVEventTypeValue(const TQVString& value);
  QVEventTypeValue(const QVEventTypeValue& other) = default;

  // Takes the event type named by the configuration string.
  void configure(BQVConfigVariable* variable) override;
  IQVCompareValue* clone() const override { return new QVEventTypeValue(*this); }
};

// The event type of that exact name; any other text gives UNKNOWN_TYPE.
IQVEvent::EQVEventType parseEventTypeName(const TQVString& name);
