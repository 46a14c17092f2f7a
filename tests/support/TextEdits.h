#pragma once
// Edits of a file's text for the tests that make another writer's index of the viewer's.
#include <string>

// Every text between Open and Close taken out, with them.
inline std::string WithoutElements(std::string Text, const std::string& Open, const std::string& Close) {
  for (size_t at = Text.find(Open); at != std::string::npos; at = Text.find(Open, at)) {
    const size_t end = Text.find(Close, at);
    if (end == std::string::npos) break;
    Text.erase(at, end + Close.size() - at);
  }
  return Text;
}

// Every From replaced by To.
inline std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  for (size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
  return Text;
}
