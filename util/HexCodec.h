#pragma once
// Bytes to and from the hex form of the wire: two characters a byte, high half first,
// "0"-"9" and upper-case "A"-"F". Reading is lenient in a fixed way: a first character
// that is no digit gives 0 (the second is not looked at); a second that is no digit
// leaves the first digit's value alone. Lower-case letters are not digits here.
// Re-entrant, no allocation.
#include <cstddef>

// Writes the two characters of byte and a terminating zero into out[3].
void Char2Hex(unsigned char byte, char out[3]);

// Sets byte from the first pair of hex (which must hold at least 2 characters).
void Hex2Char(const char* hex, unsigned char& byte);

// Empties out, then appends the two characters of each of the n bytes; out needs 2n + 1.
void CharStr2HexStr(const unsigned char* bytes, char* out, int n);

// Converts the first n pairs of hex into n bytes of out; writes no terminator.
void HexStr2CharStr(const char* hex, unsigned char* out, int n);
