#pragma once
#include <cstdint>
#include <iostream>

class IQVSocket;
class QVSocketStreamBuffer;

// Reads and writes a TCP connection with the stream operators. Owns its buffer,
// which owns the socket: deleting the stream deletes the socket.
class QVSocketStream : public std::iostream {
public:
  QVSocketStream(IQVSocket* socket, int32_t bufferSize);
  ~QVSocketStream() override;
  QVSocketStream(const QVSocketStream&) = delete;
  QVSocketStream& operator=(const QVSocketStream&) = delete;

  // Clears the error state and moves the output position back to 0.
  virtual QVSocketStream& reset();
  // Sends what was written; always 0.
  virtual int32_t flushBuffer();
  virtual QVSocketStreamBuffer* getStreamBuffer();
  // The start of the byte buffer.
  virtual char* getData();

private:
  QVSocketStreamBuffer* m_pBuffer;
};
