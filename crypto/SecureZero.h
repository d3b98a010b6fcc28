#pragma once
// Clears memory that held key material or plain text, in a way the optimiser keeps even
// when the memory is not read again.
#include <cstddef>

void SecureZero(void* p, std::size_t n);
