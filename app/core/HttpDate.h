#pragma once
// HTTP's dates (the Date and Last-Modified headers): the three forms a server may send,
// read into seconds since 1970 (UTC), and the preferred form written.
#include <cstdint>
#include <string>

// "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" or
// "Sun Nov  6 08:49:37 1994"; false for any other text.
bool ReadHttpDate(const std::string& Text, int64_t& Seconds);
// The same at the time Now (seconds since 1970, UTC), which places a two-digit year: in
// this century, or in the one before when it lies more than 50 years after this year.
bool ReadHttpDate(const std::string& Text, int64_t& Seconds, int64_t Now);
// "Sun, 06 Nov 1994 08:49:37 GMT", in English whatever the user's locale.
std::string HttpDateText(int64_t Seconds);
