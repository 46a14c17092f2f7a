/*
 * Checks the iostream that runs over a connected socket. The stream takes over the client end of a
 * SocketPair, and the tests write to it or read from it while the accepted end plays the peer.
 * Small buffer sizes are chosen so that the moments at which bytes really leave or arrive can be
 * seen. The trace settings and the debug sink are global and point at locals, so the tests that
 * set them put them back before they end.
 */
#include "QVDebugOutput.h"
#include "QVSocketStream.h"
#include "QVSocketStreamBuffer.h"
#include "SocketPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes that have arrived at the socket by now (after a short wait).
std::string pending(IQVSocket& socket) {
  std::string text;
  char buffer[4096];
  int32_t count = 0;
  // Ends at the first receive that brings nothing within its 100 ms, so an empty result means that
  // nothing was sent.
  do {
    socket.receive(100, buffer, sizeof buffer, &count);
    text.append(buffer, static_cast<std::size_t>(count));
  } while (count > 0);
  return text;
}

// A stream over the pair's client end, which it takes over.
std::unique_ptr<QVSocketStream> streamOver(SocketPair& pair, int32_t size) {
  // After release the pair's client is null; only the stream may be used from here on.
  return std::make_unique<QVSocketStream>(pair.client.release(), size);
}

}  // namespace

TEST(QVSocketStream, OutputLeavesInBufferSizedPiecesAndAtTheFlush) {
  SocketPair pair;
  auto stream = streamOver(pair, 16);
  *stream << "0123456789";
  EXPECT_EQ(pending(*pair.accepted), "");
  EXPECT_EQ(stream->flushBuffer(), 0);
  EXPECT_EQ(pending(*pair.accepted), "0123456789");
  // With nothing left in the buffer a flush succeeds and sends nothing again.
  EXPECT_EQ(stream->flushBuffer(), 0);
  EXPECT_EQ(pending(*pair.accepted), "");

  const std::string forty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  *stream << forty;
  // Forty bytes fill the 16-byte buffer twice, so 32 leave by themselves and the last 8 wait for
  // the flush.
  EXPECT_EQ(pending(*pair.accepted), forty.substr(0, 32));
  stream->flushBuffer();
  EXPECT_EQ(pending(*pair.accepted), forty.substr(32));
}

TEST(QVSocketStream, ResetDropsUnsentOutput) {
  SocketPair pair;
  auto stream = streamOver(pair, 64);
  *stream << "dropped";
  // Sets an error state by hand, to show that reset clears it as well as the buffer.
  stream->setstate(std::ios::failbit);
  EXPECT_TRUE(stream->reset().good());
  *stream << "kept";
  stream->flushBuffer();
  EXPECT_EQ(pending(*pair.accepted), "kept");
}

// A chunk larger than the buffer arrives over several refills; reading waits for data.
TEST(QVSocketStream, ReadingWaitsAndRefills) {
  SocketPair pair;
  auto stream = streamOver(pair, 16);
  std::string data;
  for (int i = 0; i < 100; ++i) data += static_cast<char>('A' + i % 26);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pair.accepted->send(data.data(), static_cast<int32_t>(data.size()));
  });
  std::string read(data.size(), '\0');
  stream->read(&read[0], static_cast<std::streamsize>(read.size()));
  // The thread uses locals by reference and must end before they do.
  writer.join();
  EXPECT_TRUE(stream->good());
  EXPECT_EQ(read, data);
}

TEST(QVSocketStream, ClosedPeerEndsTheInput) {
  SocketPair pair;
  auto stream = streamOver(pair, 64);
  pair.accepted->send("a b", 3);
  pair.accepted.reset();
  std::string first, second, third;
  *stream >> first >> second;
  EXPECT_EQ(first, "a");
  EXPECT_EQ(second, "b");
  // Looking for the end of the second word runs into the end of the input, so eof is set although
  // the word was read.
  EXPECT_TRUE(stream->eof());
  EXPECT_FALSE(*stream >> third);
}

TEST(QVSocketStream, TrafficTraceCopiesBytesOnlyWithAStream) {
  SocketPair pair;
  auto stream = streamOver(pair, 64);
  std::ostringstream trace;
  // The switch alone traces nothing; the first text goes out before a trace stream is set.
  g_bTraceSocketTraffic = true;
  *stream << "unseen";
  stream->flushBuffer();
  g_pSocketTraceStream = &trace;
  *stream << "sent";
  stream->flushBuffer();
  pair.accepted->send("got", 3);
  char c = 0;
  stream->get(c);
  g_bTraceSocketTraffic = false;
  g_pSocketTraceStream = nullptr;
  // Sent and received bytes go to one stream, in the order of the traffic.
  EXPECT_EQ(trace.str(), "sentgot");
  EXPECT_EQ(pending(*pair.accepted), "unseensent");
}

TEST(QVSocketStream, DeletingTheStreamDeletesTheSocket) {
  SocketPair pair;
  auto stream = streamOver(pair, 64);
  std::vector<std::string> lines;
  QVDebugOutput::setSink([&](const std::string& text) { lines.push_back(text); });
  stream.reset();
  QVDebugOutput::setSink(nullptr);
  // The order matters: the socket goes last, after the buffer that works on it.
  EXPECT_EQ(lines, (std::vector<std::string>{"«» ~QVSocketStream called\n", "«» ~QVSocketStreamBuffer called\n",
                                             "«» ~QVSocket_Win32 called\n"}));
  // The peer sees the connection closed.
  char buffer[4];
  int32_t count = 0;
  ASSERT_TRUE(readable(*pair.accepted));
  EXPECT_ANY_THROW(pair.accepted->receive(100, buffer, sizeof buffer, &count));
}
