#include "util/SecureZero.h"

#include <cstring>

void SecureZero(void* p, std::size_t n) {
    std::memset(p, 0, n);
    // The barrier makes the cleared bytes observable, so the memset is not dropped.
    asm volatile("" : : "r"(p) : "memory");
}

void SecureZero(std::string& str) {
    str.resize(str.capacity());  // the bytes past the end too: a shorter text may follow a longer
    SecureZero(str.data(), str.size());
    str.clear();
}
