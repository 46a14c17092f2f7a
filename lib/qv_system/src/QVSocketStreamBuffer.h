#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <streambuf>

class IQVSocket;

// The socket-traffic trace: every byte that a socket stream buffer receives or
// sends is copied, raw, to g_pSocketTraceStream while g_bTraceSocketTraffic is set.
// Both are off unless the application sets them.
extern bool g_bTraceSocketTraffic;
extern std::ostream* g_pSocketTraceStream;

// One byte buffer serves as the get area (refilled from the socket) and as the put
// area (sent on sync), so pending output must be flushed before reading.
// Owns the socket.
class QVSocketStreamBuffer : public std::streambuf {
public:
  QVSocketStreamBuffer(IQVSocket* socket, int32_t size);
  ~QVSocketStreamBuffer() override;
  QVSocketStreamBuffer(const QVSocketStreamBuffer&) = delete;
  QVSocketStreamBuffer& operator=(const QVSocketStreamBuffer&) = delete;

  virtual char* getData();
  // What the socket has pending, into the buffer; 0 after a 100 ms wait for nothing.
  virtual int32_t receiveChunk();
  // Sends the put area; returns what the socket's send returns.
  virtual int32_t sendPending();

protected:
  int sync() override;
  // Waits for data; a failed connection ends the input instead of throwing.
  int_type underflow() override;
  int_type overflow(int_type c) override;
  // Seeks within what was written (output) or received (input).
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
  int32_t m_nSize;
  std::unique_ptr<char[]> m_pData;
  IQVSocket* m_pSocket;
};
