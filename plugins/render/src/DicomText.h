#pragma once
// Texts handed across the library's boundary.
#include <cstddef>
#include <cstdint>
#include <string>

namespace render {

// Copies text into buffer[0 .. size-1], cut at a UTF-8 character boundary and
// always zero-terminated; returns the bytes copied. size must be at least 1.
size_t copyText(char* buffer, size_t size, const std::string& text);

// Leading and trailing blanks and control characters removed.
std::string trim(const std::string& text);

}  // namespace render
