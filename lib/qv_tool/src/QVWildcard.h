#pragma once
#include <string>

// The program's one wildcard match of file names, by the rules of the file search:
// '*' any run of characters, '?' one character, ASCII letters without regard to case;
// "*.*" matches every name, and a mask ending in '.' matches names without a dot.
bool matchesQVWildcard(const std::string& mask, const std::string& name);

// The lower case that file names are compared in: ASCII letters only.
inline char lowerQVAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
