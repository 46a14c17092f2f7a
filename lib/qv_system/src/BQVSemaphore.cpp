/*
 * Stores the semaphore's name and count; entering is left to derived classes.
 */
#include "BQVSemaphore.h"

BQVSemaphore::BQVSemaphore(const TQVString& name, int32_t count) : m_name(name), m_count(count) {}

BQVSemaphore::~BQVSemaphore() = default;
