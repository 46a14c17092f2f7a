/*
 * Gives the lock base its destructor; derived classes do the locking.
 */
#include "BQVCriticalSection.h"

BQVCriticalSection::~BQVCriticalSection() = default;
