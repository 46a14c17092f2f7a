#pragma once
// The content key of a password, as the media are encrypted with it.
#include <string>

// UTF-8 text as Windows-1252 bytes; a character outside that code page, and a byte that
// is not valid UTF-8, becomes '?'.
std::string Utf8ToWindows1252(const std::string& Text);

// The MD5 digest of the password's Windows-1252 bytes as 32 upper-case hexadecimal digits.
std::string ContentKeyOfPassword(const std::string& Password);
