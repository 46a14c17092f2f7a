#pragma once
#include "TQVString.h"

class IQVCriticalSection;
class IQVSemaphore;

// Makes the objects of the operating-system layer. Each returned object
// belongs to the caller, who deletes it through the returned interface.
class IQVSystemFactory {
public:
  virtual ~IQVSystemFactory() {}
  virtual IQVCriticalSection* createCriticalSection() = 0;
  virtual IQVSemaphore* createSemaphore(const TQVString& name, int count) = 0;
};
