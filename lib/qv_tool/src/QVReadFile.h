#pragma once
#include <string>

// Reads a regular file whole. It is opened non-blocking, so that a FIFO or a device in
// place of the file never holds the reader up. False when the file cannot be opened or
// read or is no regular file; std::bad_alloc passes through.
bool readRegularFile(const std::string& path, std::string& bytes);
