#pragma once
#include <functional>
#include <string>

// Whole-file reading, and writing that never leaves a half-written file: the
// content goes to a new file beside the target, which then replaces it.
class QVFileWriter {
public:
  // False when the file cannot be opened or read completely (a folder, say).
  static bool readBytes(const std::string& path, std::string& bytes);
  static bool writeBytes(const std::string& path, const std::string& bytes);
  // write fills the temporary file whose path it gets and answers success;
  // the target keeps its permission bits, a new one gets 0666 less the umask.
  static bool replace(const std::string& path,
                      const std::function<bool(const std::string& tempPath)>& write);
};
