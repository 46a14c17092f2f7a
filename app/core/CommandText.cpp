#include "CommandText.h"

#include <cctype>

const char* const CommandPrefix = "qorbo:\\\\";

namespace {

// Positions count from 1, as the protocol counts them.
std::string lowerPart(const std::string& text, size_t first, size_t last) {
  if (text.size() < last) return std::string();
  std::string part = text.substr(first - 1, last - first + 1);
  for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return part;
}

}  // namespace

TCommandText ParseCommandText(const std::string& Text) {
  TCommandText parsed;
  parsed.Command = lowerPart(Text, 9, 12);
  parsed.Panel = lowerPart(Text, 9, 17);
  if (Text.size() > 13) parsed.Payload = Text.substr(13);
  return parsed;
}
