#pragma once
#include "IQVProcess.h"
#include "TQVString.h"
#include <cstdint>

class BQVProcess : public virtual IQVProcess {
public:
  // program: a path or a name, the first part of the command line; parameters:
  // the rest; workingFolder: the child's current folder (empty: ours).
  BQVProcess(const TQVString& program, const TQVString& parameters, const TQVString& workingFolder);
  ~BQVProcess() override;

  const TQVString& getWorkingDirectory() const { return m_sWorkingDirectory; }

protected:
  TQVString m_sProgram;
  TQVString m_sParameters;
  TQVString m_sWorkingDirectory;
  bool m_bStarted = false;
  bool m_bEnded = false;  // a wait has seen the end
  uint32_t m_nExitCode = 0;
};
