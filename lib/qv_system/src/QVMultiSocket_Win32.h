#pragma once
#include "BQVMultiSocket.h"
#include "QVSocket_Win32.h"

// Waits with poll, so any number of members is watched.
class QVMultiSocket_Win32 : public BQVMultiSocket<QVSocket_Win32> {
public:
  ~QVMultiSocket_Win32() override;
  // Throws QVSystemException "Select call failed"; also for no member to watch and no time limit.
  std::list<IQVSocket*> select(int32_t timeout) override;
};
