#pragma once
// The decimal value of a text as atoi reads it (leading spaces, a sign, the digits up to
// the first other character; 0 without digits), except that a value beyond the int range
// saturates at INT_MAX or INT_MIN instead of being undefined (atoi of "4294967296" gives 0
// on glibc). For numbers that come from the server.
int SaturatedAtoi(const char* pszText);
