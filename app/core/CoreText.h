#pragma once
// Small text helpers shared by the core's file readers.
#include <cstddef>
#include <cstdint>
#include <string>

// At most bytes bytes of the text, never ending inside a UTF-8 sequence.
std::string Utf8Prefix(const std::string& text, size_t bytes);

// The text in a buffer of capacity bytes that a library filled: up to its first
// zero byte, or the whole buffer without one.
std::string FixedText(const char* text, size_t capacity);

// The decimal number at the start of the text after blanks (with its sign when
// withSign), held to the int32 range; 0 without digits.
int32_t LeadingInt32(const std::string& text, bool withSign);
