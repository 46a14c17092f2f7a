/*
 * Stores an event's reset mode, default time-out and name for derived classes.
 */
#include "BQVSystemEvent.h"

BQVSystemEvent::BQVSystemEvent(bool manualReset, int32_t defaultTimeout, const TQVString& name)
    : m_bManualReset(manualReset), m_nDefaultTimeout(defaultTimeout), m_sName(name) {}

BQVSystemEvent::~BQVSystemEvent() {}
