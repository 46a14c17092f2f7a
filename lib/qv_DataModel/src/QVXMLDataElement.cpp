/*
 * Passes address and type code to the base and keeps the text here.
 */
#include "QVXMLDataElement.h"

QVXMLDataElement::QVXMLDataElement(const QVTagAddress& address, uint8_t valueType,
                                   const TQVString& value)
    : BQVDataElement(address, valueType), m_strValue(value) {}
