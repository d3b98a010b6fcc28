#pragma once
// Clears memory that held key material or plain text, in a way the optimiser keeps even
// when the memory is not read again.
#include <cstddef>
#include <string>

void SecureZero(void* p, std::size_t n);

// Clears every byte the string's buffer holds, then empties it (its buffer stays).
void SecureZero(std::string& str);
