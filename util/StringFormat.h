#pragma once
// mFormat: printf-style formatting into a new string. A result is cut to 102 399 bytes;
// a format text over 102 400 bytes is refused with the log line "string over buffer"
// and an empty result. Re-entrant.
#include <string>

std::string mFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
