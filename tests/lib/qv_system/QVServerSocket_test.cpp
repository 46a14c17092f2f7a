/*
 * Checks listening sockets and the set that waits for several sockets at once, over real loopback
 * connections. Servers are made with port 0, so the system picks a free port, which is known after
 * connect and is then read with getPort. Failures are compared as message texts, which
 * serverFailure takes from the exception. Times are checked only from below, with some slack, so a
 * slow machine does not fail them.
 */
#include "IQVMultiSocket.h"
#include "IQVServerSocket.h"
#include "QVSystemException.h"
#include "QVSystemFactory_Win32.h"
#include "SocketPair.h"
#include "SystemFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Turns the outcome of a call into text, so that a call that throws nothing shows up as a plain
// mismatch. Exceptions of other types pass through, and info is written only when a
// QVSystemException was caught.
std::string serverFailure(const std::function<void()>& call, std::string* info = nullptr) {
  try {
    call();
  } catch (const QVSystemException& e) {
    if (info) *info = e.getInfo();
    return e.what();
  }
  return "(nothing thrown)";
}

// A socket of another class than the library's.
class OtherSocket : public IQVSocket {
public:
  const TQVString& getHost() override { return m_host; }
  int getHandle() override { return -1; }
  int32_t getPort() override { return 0; }
  int32_t connect() override { return 0; }
  QVSocketStream* receive(int32_t, char*, int32_t, int32_t*) override { return nullptr; }
  int32_t send(const char*, int32_t) override { return 0; }
  const TQVString& getLocalAddress() override { return m_host; }
  const TQVString& getPeerAddress() override { return m_host; }

private:
  TQVString m_host;
};

}  // namespace

TEST(QVServerSocket, AcceptWithoutClientReturnsNullAfterTheTimeOut) {
  std::unique_ptr<IQVServerSocket> server(factory().createServerSocket(0));
  server->connect();
  const Clock::time_point begin = Clock::now();
  EXPECT_EQ(server->accept(200), nullptr);
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(150));
}

TEST(QVServerSocket, SecondListenerOnAPortFails) {
  std::unique_ptr<IQVServerSocket> first(factory().createServerSocket(0));
  first->connect();
  std::unique_ptr<IQVServerSocket> second(factory().createServerSocket(first->getPort()));
  EXPECT_EQ(serverFailure([&] { second->connect(); }), "Bind failed");
  // A failed bind must not leave a half-open socket behind.
  EXPECT_EQ(second->getHandle(), -1);
  // The first one still serves.
  std::unique_ptr<IQVSocket> client(factory().createSocket("127.0.0.1", first->getPort()));
  client->connect();
  std::unique_ptr<IQVSocket> accepted(first->accept(30000));
  EXPECT_NE(accepted, nullptr);
}

TEST(QVMultiSocket, AddsOnlyTheLibrarysSockets) {
  std::unique_ptr<IQVMultiSocket> set(factory().createMultiSocket());
  OtherSocket other;
  std::string info;
  EXPECT_EQ(serverFailure([&] { set->add(&other); }, &info), "Attempt to add inappropriate socket type to list");
  // The info names the pointer type handed in, not the class of the object behind it.
  EXPECT_EQ(info, "IQVSocket *");
  std::unique_ptr<IQVServerSocket> server(factory().createServerSocket(0));
  EXPECT_NO_THROW(set->add(server.get()));
}

TEST(QVMultiSocket, EmptySetWaitsTheTimeOut) {
  std::unique_ptr<IQVMultiSocket> set(factory().createMultiSocket());
  const Clock::time_point begin = Clock::now();
  EXPECT_TRUE(set->select(100).empty());
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(80));
  // Nothing could end a wait without limit.
  EXPECT_EQ(serverFailure([&] { set->select(0); }), "Select call failed");
}

TEST(QVMultiSocket, ListsReadableMembersInOrderAsOftenAsAdded) {
  SocketPair pair;
  std::unique_ptr<IQVMultiSocket> set(factory().createMultiSocket());
  set->add(pair.client.get());
  set->add(pair.accepted.get());
  set->add(pair.client.get());
  EXPECT_TRUE(set->select(50).empty());

  pair.accepted->send("x", 1);
  // Makes sure the byte has arrived, so the following select calls see it. Nothing reads it, which
  // keeps the client readable to the end of the test.
  ASSERT_TRUE(readable(*pair.client));
  // The accepted end has nothing to read and is left out; the client was added twice and is listed
  // twice.
  EXPECT_EQ(set->select(30000), (std::list<IQVSocket*>{pair.client.get(), pair.client.get()}));
  // Takes out one entry, not every entry of that socket: of client, accepted, client one client
  // remains.
  set->remove(pair.client.get());
  EXPECT_EQ(set->select(30000), (std::list<IQVSocket*>{pair.client.get()}));
  // The server was never added, and removing it leaves the set as it was.
  set->remove(pair.server.get());
  EXPECT_EQ(set->select(30000), (std::list<IQVSocket*>{pair.client.get()}));

  // A waiting connection makes a listening socket readable.
  std::unique_ptr<IQVMultiSocket> listening(factory().createMultiSocket());
  listening->add(pair.server.get());
  std::unique_ptr<IQVSocket> second(factory().createSocket("127.0.0.1", pair.server->getPort()));
  // This succeeds without an accept, because the system completes the connection and queues it at
  // the listener.
  second->connect();
  EXPECT_EQ(listening->select(30000), (std::list<IQVSocket*>{pair.server.get()}));
}
