#pragma once
#include <sstream>

// One message from a client process to a server process.
class IQVNamedPipe {
public:
  // Server side: makes the pipe that clients open.
  virtual void create() = 0;
  // Server side: waits for a client and returns its whole message; the caller owns the stream.
  virtual std::stringstream* readMessage() = 0;
  // Client side: opens the pipe, sends the stream's text as one message, closes.
  virtual void writeMessage(std::stringstream& message) = 0;
  virtual ~IQVNamedPipe() {}
};
