#pragma once
// The command texts of the main window: eight characters of prefix, four command
// letters, a separator and the payload. A "qorbo:" link is read by its parts, so that
// it means the same in the forms that a browser hands over after parsing it as a URL:
// "qorbo:" in any case; none, two or three slashes, or the two backslashes of the
// command texts, raw or escaped as "%5C%5C"; the command in any case; ":" or "/"; the
// payload. Any other text is read at the fixed positions, its prefix unchecked.
#include <string>

// The prefix that the process's own senders put in front of a command.
extern const char* const CommandPrefix;  // "qorbo:\\"

struct TCommandText {
  std::string Command;  // the four command letters, lower-cased; empty when there are none
  std::string Panel;    // the nine letters of a panel command, lower-cased; empty for a shorter text
  // The rest after the separator, as written; in the forms of a browser a PATH payload
  // is percent-decoded and absolute, and a TEXT payload has its blanks escaped.
  std::string Payload;
};

TCommandText ParseCommandText(const std::string& Text);
