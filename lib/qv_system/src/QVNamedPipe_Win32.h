#pragma once
#include "BQVNamedPipe.h"
#include <sys/types.h>

// A named pipe as an AF_UNIX stream socket "pipe-<name>" in the per-user runtime
// folder (0700; the socket 0600). Both sides check that the peer runs as the same
// user. A message ends when the writer closes its end. Pipes on other hosts are
// refused: create throws "Failed to create named pipe", opening "Failed to create
// Handle to pipe".
class QVNamedPipe_Win32 : public BQVNamedPipe {
public:
  QVNamedPipe_Win32(const TQVString& host, const TQVString& name);
  ~QVNamedPipe_Win32() override;
  QVNamedPipe_Win32(const QVNamedPipe_Win32&) = delete;
  QVNamedPipe_Win32& operator=(const QVNamedPipe_Win32&) = delete;

  // Replaces a socket file that refuses connections (a crashed server's);
  // throws when a live server holds the name.
  void create() override;
  // Each call reads the message of the next client.
  std::stringstream* readMessage() override;
  void writeMessage(std::stringstream& message) override;

  // The socket file's path; empty when the runtime folder cannot be used.
  TQVString getSocketPath() const;

private:
  void openAsClient();
  void closeHandle();

  int m_hPipe = -1;  // listening socket (server) or connection (client)
  bool m_bServer = false;
  // The socket file that create made, removed again on close when it is still that file.
  dev_t m_nSocketDevice = 0;
  ino_t m_nSocketInode = 0;
};
