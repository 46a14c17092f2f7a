/*
 * Puts the standard stream operators on a socket by creating a stream buffer for it, installing
 * that buffer and taking it down again.
 */
#include "QVSocketStream.h"
#include "QVDebugOutput.h"
#include "QVSocketStreamBuffer.h"

QVSocketStream::QVSocketStream(IQVSocket* socket, int32_t bufferSize)
    : std::iostream(nullptr), m_pBuffer(new QVSocketStreamBuffer(socket, bufferSize)) {
  init(m_pBuffer);
}

QVSocketStream::~QVSocketStream() {
  OutputDebugString("«» ~QVSocketStream called\n");
  // The base class outlives the buffer, so it is detached before the delete.
  rdbuf(nullptr);
  delete m_pBuffer;
}

QVSocketStream& QVSocketStream::reset() {
  clear();
  // Output not yet sent is dropped here.
  seekp(0);
  return *this;
}

int32_t QVSocketStream::flushBuffer() {
  m_pBuffer->pubsync();
  return 0;
}

QVSocketStreamBuffer* QVSocketStream::getStreamBuffer() { return m_pBuffer; }

char* QVSocketStream::getData() { return m_pBuffer->getData(); }
