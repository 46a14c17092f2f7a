/*
 * Provides a date as text for comparison, filled at construction and replaceable by configuration.
 */
#include "QVDateCalculation.h"
#include "QVConfigString.h"

QVDateCalculation::QVDateCalculation(QVDate date)
    : BQVCompareValue(EQVValueType::CALCULATION), m_date(date) {
  OFString today;
  // OFTrue asks for the dashes; if formatting fails, the text is left as it was.
  if (OFDate::getCurrentDate().getISOFormattedDate(today, OFTrue)) m_strValue = today.c_str();
}

void QVDateCalculation::configure(BQVConfigVariable* variable) {
  if (auto* text = dynamic_cast<QVConfigString*>(variable)) m_strValue = text->getValue();
}
