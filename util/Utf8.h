#pragma once
// Texts that arrive as bytes (a server's reply, a host's string) are shown and written as
// UTF-8; drawing and JSON writers refuse ill-formed bytes, so they are mended first.
#include <string>
#include <string_view>

// The bytes with each ill-formed sequence replaced by U+FFFD: a maximal prefix of a
// well-formed sequence counts as one, every other stray byte as one of its own.
// Well-formed text comes back unchanged. Re-entrant.
std::string ToValidUtf8(std::string_view bytes);

// The length (1 to 4) of the well-formed UTF-8 character that `bytes` begins with, or 0
// when they begin with none (an ill-formed or cut sequence, or no bytes at all).
size_t Utf8CharLength(std::string_view bytes);
