/*
 * Checks named pipes that carry whole messages between a server and its clients over Unix sockets
 * in the user's runtime folder. A server object calls create and then readMessage; a client object
 * just calls writeMessage. The two ends are run on separate threads so that neither has to finish
 * before the other starts. The fixture points XDG_RUNTIME_DIR at a temporary folder, which keeps
 * the tests away from real pipes.
 */
#include "IQVNamedPipe.h"
#include "QVNamedPipe_Win32.h"
#include "QVSystemException.h"
#include "QVSystemFactory_Win32.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The object alone does not serve clients; create must be called for that.
std::unique_ptr<IQVNamedPipe> makePipe(const char* host, const std::string& name) {
  return std::unique_ptr<IQVNamedPipe>(QVSingletonHolder<QVSystemFactory_Win32>::Instance().createNamedPipe(host, name));
}

// Gives the text of a QVSystemException, or a text that matches no expected failure if the call
// succeeds. Other exceptions pass through.
std::string pipeFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const QVSystemException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// Every pipe of a test lives in a runtime folder of its own.
class QVNamedPipe : public testing::Test {
protected:
  void SetUp() override {
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because setenv may make the pointer from getenv invalid. The flag below tells an
    // unset variable from an empty one.
    m_previous = previous ? previous : "";
    m_hadPrevious = previous != nullptr;
    setenv("XDG_RUNTIME_DIR", m_temp.path().c_str(), 1);
  }
  // The environment belongs to the whole process, so later tests would otherwise see a deleted
  // folder.
  void TearDown() override {
    if (m_hadPrevious) setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

  // Sends text as one message from a client object of its own.
  static void send(const std::string& name, const std::string& text) {
    std::stringstream message(text);
    makePipe("", name)->writeMessage(message);
  }

  // The message that the server reads while send runs beside it.
  static std::string exchange(IQVNamedPipe& server, const std::string& name, const std::string& text) {
    std::thread client([&] { send(name, text); });
    // The caller owns the returned message and has to free it.
    std::unique_ptr<std::stringstream> message(server.readMessage());
    client.join();
    return message->str();
  }

  TempFolder m_temp;
  std::string m_previous;
  bool m_hadPrevious = false;
};

}  // namespace

TEST_F(QVNamedPipe, FullNameIsLocalOnlyForTheLocalHostTexts) {
  struct Case {
    const char* host;
    const char* full;
  };
  // The comparison is exact: LocalHost with capitals is treated as the name of another computer.
  for (const Case& c : {Case{"", R"(\\.\pipe\p)"}, Case{"localhost", R"(\\.\pipe\p)"},
                        Case{"127.0.0.1", R"(\\.\pipe\p)"}, Case{"LocalHost", R"(\\LocalHost\pipe\p)"},
                        Case{"server", R"(\\server\pipe\p)"}})
    EXPECT_EQ(QVNamedPipe_Win32(c.host, "p").getFullPipeName(), c.full) << c.host;
}

TEST_F(QVNamedPipe, MessagesArriveWholeAndInOrder) {
  auto server = makePipe("localhost", "viewer");
  server->create();
  std::string big;
  // The pattern repeats every 251 bytes, which fits no power of two: 4096 bytes further on it is
  // shifted by 80, so a lost or swapped block would show. It also contains zero bytes.
  for (int i = 0; i < 10000; ++i) big += static_cast<char>(i % 251);
  EXPECT_EQ(exchange(*server, "viewer", big), big);
  // An empty message still arrives as a message.
  EXPECT_EQ(exchange(*server, "viewer", ""), "");
  EXPECT_EQ(exchange(*server, "viewer", "qorbo:PATH:/media/cd"), "qorbo:PATH:/media/cd");
}

TEST_F(QVNamedPipe, OneClientObjectOpensThePipeForEveryMessage) {
  auto server = makePipe("", "twice");
  server->create();
  std::string first, second;
  std::thread reader([&] {
    std::unique_ptr<std::stringstream> a(server->readMessage());
    std::unique_ptr<std::stringstream> b(server->readMessage());
    // Written by the reader thread and compared after join, so no lock is needed.
    first = a->str();
    second = b->str();
  });
  auto client = makePipe("", "twice");
  std::stringstream one("one"), two("two");
  client->writeMessage(one);
  client->writeMessage(two);
  reader.join();
  EXPECT_EQ(first, "one");
  EXPECT_EQ(second, "two");
}

TEST_F(QVNamedPipe, SocketIsPrivateAndGoesWithTheServer) {
  std::string path;
  {
    QVNamedPipe_Win32 server("", "private");
    server.create();
    path = server.getSocketPath();
    ASSERT_EQ(path, m_temp / "xlumo/pipe-private");
    struct stat st;
    // lstat looks at the entry itself, so a link to a socket would not pass.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // The server object is gone at this point, and its socket file must be gone with it.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(QVNamedPipe, CreateReplacesADeadSocketButNotALiveOne) {
  // Used just for its socket path until create is called below.
  QVNamedPipe_Win32 first("", "left");
  // A socket file that a crashed server left behind.
  const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, first.getSocketPath().c_str());
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing a bound socket leaves its file behind, now with nobody listening.
  close(dead);

  first.create();
  auto second = makePipe("", "left");
  EXPECT_EQ(pipeFailure([&] { second->create(); }), "Failed to create named pipe");
  // The refused create must not have removed or replaced the socket of the running server.
  EXPECT_EQ(exchange(first, "left", "still served"), "still served");
}

TEST_F(QVNamedPipe, Failures) {
  std::stringstream message("text");
  EXPECT_EQ(pipeFailure([&] { makePipe("", "nobody")->writeMessage(message); }), "Failed to create Handle to pipe");
  EXPECT_EQ(pipeFailure([&] { makePipe("server", "p")->create(); }), "Failed to create named pipe");
  EXPECT_EQ(pipeFailure([&] { makePipe("server", "p")->writeMessage(message); }), "Failed to create Handle to pipe");
  // A socket path has room for 108 bytes on Linux, so a name of 120 characters cannot fit.
  EXPECT_EQ(pipeFailure([&] { makePipe("", std::string(120, 'n'))->create(); }), "Failed to create named pipe");

  // Only the server end waits for clients.
  auto server = makePipe("", "served");
  server->create();
  // The delete frees the message should the call return one instead of throwing.
  EXPECT_EQ(pipeFailure([&] { delete makePipe("", "served")->readMessage(); }), "Failed to open named pipe");

  // A runtime folder that is not a private folder is not used.
  const std::string elsewhere = m_temp / "elsewhere";
  m_temp.makeFolder("elsewhere");
  // A plain file takes the place where the private folder would have to be.
  m_temp.makeFile("elsewhere/xlumo");
  setenv("XDG_RUNTIME_DIR", elsewhere.c_str(), 1);
  EXPECT_EQ(pipeFailure([&] { makePipe("", "p")->create(); }), "Failed to create named pipe");
}
