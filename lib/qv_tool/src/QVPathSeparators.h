#pragma once
#include <algorithm>
#include <string>

// Names from media and index files may use '\' or '/': both split, '/' is written.
inline constexpr const char* QV_PATH_SEPARATORS = "/\\";

inline bool isQVPathSeparator(char c) { return c == '/' || c == '\\'; }

inline void toForwardSlashes(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

// True for a drive prefix "X:" at the start of a name.
inline bool hasQVDrivePrefix(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}
