/*
 * Turns the event-type name from a configuration string into its number and keeps that number as
 * decimal text. The name table and the IQVEvent enumeration work as a pair, since the position of
 * a name is its value.
 */
#include "QVEventTypeValue.h"
#include "QVConfigString.h"

namespace {

// The order must follow the enumeration: "ENCRYPT" stands at index 2, so configuring that name
// stores the text "2".
const char* const kEventTypeNames[] = {
    "UNKNOWN_TYPE", "ARCHIVE_NOTIFICATION", "ENCRYPT", "EVENT_ERROR", "RECEIVE_C_FIND",
    "RECEIVE_C_MOVE", "RECEIVE_C_STORE", "RECEIVE_C_ECHO", "RECEIVE_DICOM_NETWORK_OBJECT",
    "SEND_DICOM_NETWORK_OBJECT", "RECEIVE_HL7_NETWORK_OBJECT", "RECEIVE_OBJECT",
    "RECEIVE_STORAGECMT_REQUEST", "RECEIVE_START_CONNECTION", "RECEIVE_CHANGE_CONNECTION",
    "RECEIVE_STOP_CONNECTION", "RECEIVE_ABORT_CONNECTION", "REGISTER", "REMOVE_ONLINE",
    "SEND_OBJECT", "SEND_STORAGECMT_RESPONSE", "OPEN_PORT", "POOL_STATUS_CHANGED",
    "POOL_STATUS_REMOVED", "REGISTER_FAILED", "REGISTER_SUCCESS", "REGISTER_START_CONNECTION",
    "REGISTER_STOP_CONNECTION", "REGISTER_DONE_BEFORE", "SEND_DICOM_NETWORK_OBJECT_SUCCESS",
    "SEND_DICOM_NETWORK_OBJECT_FAILED", "JOB_FAILED", "ROUTE", "QUEUESTORE_SUCCESS",
    "QUEUESTORE_FAILED", "QUERY_STATUS_INFO", "UPDATE_STATUS_INFO"};

}  // namespace

IQVEvent::EQVEventType parseEventTypeName(const TQVString& name) {
  // The bound is an enumerator, not the table size, so the table needs an entry for every value up
  // to it.
  for (int32_t type = 0; type <= IQVEvent::UPDATE_STATUS_INFO; ++type)
    if (name == kEventTypeNames[type]) return static_cast<IQVEvent::EQVEventType>(type);
  return IQVEvent::UNKNOWN_TYPE;
}

QVEventTypeValue::QVEventTypeValue(const TQVString& value)
    : BQVCompareValue(EQVValueType::EVENTTYPE) {
  m_strValue = value;
}

void QVEventTypeValue::configure(BQVConfigVariable* variable) {
  // A null variable or one of another kind leaves the old text in place.
  if (auto* text = dynamic_cast<QVConfigString*>(variable))
    m_strValue.setNumber(static_cast<int32_t>(parseEventTypeName(text->getValue())));
}
