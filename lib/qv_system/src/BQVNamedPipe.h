#pragma once
#include "IQVNamedPipe.h"
#include "TQVString.h"

class BQVNamedPipe : public virtual IQVNamedPipe {
public:
  // host: empty, "localhost" or "127.0.0.1" for this machine.
  BQVNamedPipe(const TQVString& host, const TQVString& name);
  ~BQVNamedPipe() override;

  // "\\.\pipe\<name>" on this machine, "\\<host>\pipe\<name>" elsewhere.
  TQVString getFullPipeName() const;
  bool isLocal() const;

protected:
  TQVString m_sName;
  TQVString m_sHost;
};
