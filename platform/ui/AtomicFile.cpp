/*
 * Hands whole-file reads and replacements to QVFileWriter and text conversion to TextToUtf8.
 */
#include "AtomicFile.h"

#include "QVFileWriter.h"
#include "SysUtils.h"

namespace uidetail {

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  QVReplaceOptions options;
  options.durable = true;
  options.keepMode = true;
  return QVFileWriter::writeBytes(path, bytes, options);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  return QVFileWriter::readBytes(path, bytes);
}

std::string DecodeText(const std::string& bytes) {
  // Text shorter than three bytes compares unequal, so substr(3) never starts past the end.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return TextToUtf8(bytes.substr(3));
  return TextToUtf8(bytes);
}

}  // namespace uidetail
