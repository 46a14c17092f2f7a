#pragma once
// Whole-file reads and writes. Internal to platform/ui.
#include <string>

namespace uidetail {

// Replaces the file through QVFileWriter: synced, the target keeps its permissions,
// a new file gets 0666 less the umask. False on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Text from a file: a UTF-8 byte-order mark dropped, Windows-1252 turned into UTF-8.
std::string DecodeText(const std::string& bytes);

}  // namespace uidetail
