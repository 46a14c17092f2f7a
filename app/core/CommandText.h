#pragma once
// The command texts of the main window: eight characters of prefix (never checked),
// four command letters, a separator (never checked) and the payload.
#include <string>

// The prefix that the process's own senders put in front of a command.
extern const char* const CommandPrefix;  // "qorbo:\\"

struct TCommandText {
  std::string Command;  // characters 9 to 12, lower-cased; empty for a shorter text
  std::string Panel;    // characters 9 to 17, lower-cased; empty for a shorter text
  std::string Payload;  // characters 14 to the end
};

TCommandText ParseCommandText(const std::string& Text);
