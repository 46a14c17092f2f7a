/*
 * Moves bytes between a stream and its socket through a single array. Writes collect in the put
 * area until a sync or a full buffer sends them; a read with nothing left in the get area refills
 * the array from its start. Both directions pass through the optional traffic trace.
 */
#include "QVSocketStreamBuffer.h"
#include "IQVSocket.h"
#include "QVDebugOutput.h"

#include <algorithm>
#include <exception>
#include <ostream>

bool g_bTraceSocketTraffic = false;
std::ostream* g_pSocketTraceStream = nullptr;

namespace {

void traceTraffic(const char* data, int32_t length) {
  if (g_bTraceSocketTraffic && g_pSocketTraceStream && length > 0) g_pSocketTraceStream->write(data, length);
}

}  // namespace

// A size below 1 becomes 1, so overflow has room for its character after the sync. m_nSize must
// stay declared before m_pData, which is allocated from it.
QVSocketStreamBuffer::QVSocketStreamBuffer(IQVSocket* socket, int32_t size)
    : m_nSize(std::max(size, 1)), m_pData(new char[static_cast<std::size_t>(m_nSize)]), m_pSocket(socket) {
  setp(m_pData.get(), m_pData.get() + m_nSize);
}

QVSocketStreamBuffer::~QVSocketStreamBuffer() {
  OutputDebugString("«» ~QVSocketStreamBuffer called\n");
  delete m_pSocket;
}

char* QVSocketStreamBuffer::getData() { return m_pData.get(); }

int32_t QVSocketStreamBuffer::receiveChunk() {
  int32_t count = 0;
  m_pSocket->receive(100, m_pData.get(), m_nSize, &count);
  traceTraffic(m_pData.get(), count);
  return count;
}

int32_t QVSocketStreamBuffer::sendPending() {
  const auto length = static_cast<int32_t>(pptr() - pbase());
  // Traced before the send, so the trace also holds bytes whose send then fails.
  traceTraffic(m_pData.get(), length);
  return m_pSocket->send(m_pData.get(), length);
}

int QVSocketStreamBuffer::sync() {
  sendPending();
  // Not reached when the send throws: the put area then keeps its bytes.
  setp(m_pData.get(), m_pData.get() + m_nSize);
  return 0;
}

QVSocketStreamBuffer::int_type QVSocketStreamBuffer::overflow(int_type c) {
  sync();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return traits_type::to_int_type(traits_type::to_char_type(c));
}

QVSocketStreamBuffer::int_type QVSocketStreamBuffer::underflow() {
  try {
    int32_t count = 0;
    // Each empty round has already waited in the socket, and there is no limit on the rounds.
    while ((count = receiveChunk()) <= 0) {
    }
    setg(m_pData.get(), m_pData.get(), m_pData.get() + count);
    // to_int_type keeps a byte 0xFF apart from eof.
    return traits_type::to_int_type(m_pData[0]);
  } catch (...) {
    // A thread cancel (no C++ exception object) must unwind on.
    if (!std::current_exception()) throw;
    setg(m_pData.get(), m_pData.get(), m_pData.get());
    return traits_type::eof();
  }
}

QVSocketStreamBuffer::pos_type QVSocketStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                             std::ios_base::openmode which) {
  const pos_type failed(off_type(-1));
  off_type result = -1;
  if (which & std::ios_base::out) {
    const off_type written = pptr() - pbase();
    const off_type target = offset + (direction == std::ios_base::beg ? 0 : written);
    if (target < 0 || target > written) return failed;
    // Seeking back also moves the end of the output: with 10 bytes written, a seek to 4 leaves 4
    // to send, and a later seek to 8 fails.
    setp(pbase(), epptr());
    pbump(static_cast<int>(target));
    result = target;
  }
  if (which & std::ios_base::in) {
    const off_type received = egptr() - eback();
    const off_type current = gptr() - eback();
    const off_type target = offset + (direction == std::ios_base::beg ? 0 : direction == std::ios_base::cur ? current : received);
    if (target < 0 || target > received) return failed;
    // The end of the input stays, so a reader can go back and forward again.
    setg(eback(), eback() + target, egptr());
    result = target;
  }
  return result < 0 ? failed : pos_type(result);
}

QVSocketStreamBuffer::pos_type QVSocketStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}
