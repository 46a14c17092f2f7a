#pragma once
// The system factory that the suites of the operating-system layer create their objects with.
#include "QVSingleton.h"
#include "QVSystemFactory_Win32.h"

inline IQVSystemFactory& factory() { return QVSingletonHolder<QVSystemFactory_Win32>::Instance(); }
