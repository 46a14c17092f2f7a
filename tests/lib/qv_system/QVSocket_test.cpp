/*
 * Checks the connected socket: sending, receiving, addresses, and what happens when the peer goes
 * away or a connection fails. Most tests take a ready connection from SocketPair and use both ends
 * in one thread; the large transfer needs a second one. A receive that finds nothing reports a
 * count of 0, while a closed connection throws, and the tests depend on telling these apart.
 * Failures are compared by exception type and message.
 */
#include "IQVSocket.h"
#include "QVDebugOutput.h"
#include "QVNetworkException.h"
#include "QVSocketStream.h"
#include "QVSystemException.h"
#include "QVSystemFactory_Win32.h"
#include "SocketPair.h"
#include "SystemFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns the message of the expected exception type, or a marker text if the call threw nothing.
// An exception of an unrelated type escapes and fails the test.
template <class Exception, class Call>
std::string socketFailure(Call call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// Everything the socket receives until count bytes arrived.
std::string receiveAll(IQVSocket& socket, std::size_t count) {
  std::string text;
  std::vector<char> buffer(65536);
  // There is no limit on the whole wait: missing bytes keep this loop running, and only an
  // exception from receive, as on a closed connection, ends it early. A receive may also bring
  // more than was still needed, so the result can be longer than count.
  while (text.size() < count) {
    int32_t n = 0;
    socket.receive(100, buffer.data(), static_cast<int32_t>(buffer.size()), &n);
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

TEST(QVSocket, AcceptedConnectionCarriesBytesBothWays) {
  SocketPair pair;
  EXPECT_EQ(pair.accepted->getHost(), "localhost");
  // An accepted socket reports the port of the listener it came from.
  EXPECT_EQ(pair.accepted->getPort(), pair.server->getPort());
  EXPECT_NE(pair.server->getPort(), 0);
  EXPECT_EQ(pair.client->getPeerAddress(), "127.0.0.1");
  EXPECT_EQ(pair.accepted->getPeerAddress(), "127.0.0.1");
  // Cached: the same text object.
  EXPECT_EQ(&pair.client->getPeerAddress(), &pair.client->getPeerAddress());

  EXPECT_EQ(pair.client->send("", 0), 0);
  EXPECT_EQ(pair.client->send("hello", 5), 5);
  EXPECT_EQ(receiveAll(*pair.accepted, 5), "hello");
  EXPECT_EQ(pair.accepted->send("back", 4), 4);
  EXPECT_EQ(receiveAll(*pair.client, 4), "back");
}

// More than the socket buffers hold: send waits for the reader and delivers every byte once, in order.
TEST(QVSocket, LargeSendArrivesWholeAndInOrder) {
  SocketPair pair;
  std::string data(8 * 1024 * 1024, '\0');
  // The second term shifts the pattern in each 4096-byte block: byte 0 is 0, but byte 4096 is 1.
  // Without it all blocks would be equal, and a lost or swapped block would go unnoticed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  std::string received;
  // The reader must run beside the send, which cannot finish until somebody empties the buffers.
  std::thread reader([&] { received = receiveAll(*pair.accepted, data.size()); });
  EXPECT_EQ(pair.client->send(data.data(), static_cast<int32_t>(data.size())), static_cast<int32_t>(data.size()));
  reader.join();
  // Compared as a bool, so that a failure does not print megabytes of data.
  EXPECT_TRUE(received == data);
}

TEST(QVSocket, ReceiveTakesWhatIsPendingUpToTheBuffer) {
  SocketPair pair;
  char buffer[100];
  // Starts at -1 to prove that receive writes the 0 itself when nothing arrives.
  int32_t count = -1;
  EXPECT_EQ(pair.accepted->receive(100, buffer, sizeof buffer, &count), nullptr);
  EXPECT_EQ(count, 0);
  // Without a buffer, receive hands back a stream, but only if there is data; here there is none.
  EXPECT_EQ(pair.accepted->receive(100, nullptr, 0, nullptr), nullptr);

  pair.client->send("0123456789abcdef", 16);
  ASSERT_TRUE(readable(*pair.accepted));
  // Room for 10 of the 16 bytes: the other 6 stay in the socket for the next call.
  pair.accepted->receive(100, buffer, 10, &count);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(count)), "0123456789");
  pair.accepted->receive(100, buffer, sizeof buffer, &count);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(count)), "abcdef");
}

TEST(QVSocket, StreamReceiveTakesTheSocketOver) {
  SocketPair pair;
  pair.client->send("stream me", 9);
  ASSERT_TRUE(readable(*pair.accepted));
  // Data is pending and no buffer is given, so the result is a stream that already holds the
  // bytes.
  std::unique_ptr<QVSocketStream> stream(pair.accepted->receive(100, nullptr, 0, nullptr));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::string(stream->getData(), 9), "stream me");
  // The stream owns the socket now.
  (void)pair.accepted.release();
}

TEST(QVSocket, ClosedPeerEndsTheConnection) {
  SocketPair pair;
  pair.client->send("last", 4);
  pair.client.reset();
  // Bytes sent before the close still arrive; only the receive after them reports the end.
  EXPECT_EQ(receiveAll(*pair.accepted, 4), "last");
  char buffer[16];
  int32_t count = 0;
  EXPECT_EQ(socketFailure<QVNetworkException>([&] { pair.accepted->receive(100, buffer, sizeof buffer, &count); }),
            "Socket Closed.");
  // Finding the connection closed also gives up the handle, and with it the peer address.
  EXPECT_EQ(pair.accepted->getHandle(), -1);
  EXPECT_EQ(pair.accepted->getPeerAddress(), "");
  // The closed socket keeps failing instead of reading nothing forever.
  EXPECT_EQ(socketFailure<QVNetworkException>([&] { pair.accepted->receive(100, buffer, sizeof buffer, &count); }),
            "Socket Closed.");
  EXPECT_EQ(socketFailure<QVNetworkException>([&] { pair.accepted->send("x", 1); }), "Socket Closed.");
}

TEST(QVSocket, SendToAClosedPeerFails) {
  SocketPair pair;
  pair.accepted.reset();
  // The first sends may succeed, because the peer's reset comes back only after data has reached
  // it. The loop therefore repeats for at least 5 seconds in all, 1000 times 5 ms, until a send
  // fails.
  const std::string what = socketFailure<QVNetworkException>([&] {
    for (int i = 0; i < 1000; ++i) {
      pair.client->send("data", 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_EQ(what, "Connection Reset!");
}

TEST(QVSocket, ConnectFailures) {
  int32_t port = 0;
  {
    // Borrows a free port from the system. The probe closes at the end of this block, so nobody
    // listens on that port afterwards.
    std::unique_ptr<IQVServerSocket> probe(factory().createServerSocket(0));
    probe->connect();
    port = probe->getPort();
  }
  struct Case {
    const char* host;
    bool optionsFirst;
    const char* what;
  };
  // The port is the same in all three cases: a refused dotted address has its own message, while a
  // host name and a malformed address share the general one.
  for (const Case& c : {Case{"127.0.0.1", false, "Server is too busy"},
                        Case{"localhost", false, "Failed to connect to server"},
                        Case{"127.0.0.1.5", false, "Failed to connect to server"}}) {
    std::unique_ptr<IQVSocket> socket(factory().createSocket(c.host, port));
    EXPECT_EQ(socketFailure<QVSystemException>([&] { socket->connect(); }), c.what) << c.host;
  }
  // After setOptions the socket does not block, so the connection cannot stand at once.
  std::unique_ptr<IQVServerSocket> server(factory().createServerSocket(0));
  server->connect();
  std::unique_ptr<IQVSocket> socket(factory().createSocket("127.0.0.1", server->getPort()));
  socket->setOptions(65536, 65536, true);
  EXPECT_EQ(socketFailure<QVSystemException>([&] { socket->connect(); }), "Failed to connect to server");
}

TEST(QVSocket, UnconnectedSocketHasNoPeerAddress) {
  // The socket is never connected, so the port number plays no part.
  std::unique_ptr<IQVSocket> socket(factory().createSocket("127.0.0.1", 1));
  EXPECT_EQ(socket->getPeerAddress(), "");
}

TEST(QVSocket, LocalAddressIsDottedAndCached) {
  std::unique_ptr<IQVSocket> socket(factory().createSocket("127.0.0.1", 1));
  // Whether the machine can resolve its own name depends on its setup, so the failure with its
  // fixed message passes too.
  try {
    const TQVString& address = socket->getLocalAddress();
    EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3) << address;
    EXPECT_EQ(&socket->getLocalAddress(), &address);
  } catch (const QVSystemException& e) {
    EXPECT_STREQ(e.what(), "Failed to resolve host to IP address");
  }
}

TEST(QVSocket, DestructorWritesItsLine) {
  std::vector<std::string> lines;
  QVDebugOutput::setSink([&](const std::string& text) { lines.push_back(text); });
  // The factory hands over ownership, and the caller deletes through the interface.
  delete factory().createSocket("127.0.0.1", 1);
  QVDebugOutput::setSink(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"«» ~QVSocket_Win32 called\n"});
}
