/*
 * Builds a pipe's full path from its host and name, where a dot stands for this machine.
 */
#include "BQVNamedPipe.h"

BQVNamedPipe::BQVNamedPipe(const TQVString& host, const TQVString& name) : m_sName(name), m_sHost(host) {}

BQVNamedPipe::~BQVNamedPipe() {}

bool BQVNamedPipe::isLocal() const {
  return m_sHost.empty() || m_sHost == "localhost" || m_sHost == "127.0.0.1";
}

TQVString BQVNamedPipe::getFullPipeName() const {
  if (isLocal()) return TQVString("\\\\.\\pipe\\") + m_sName;
  // Host "srv" and name "jobs" give "\\srv\pipe\jobs".
  return TQVString("\\\\") + m_sHost + "\\pipe\\" + m_sName;
}
