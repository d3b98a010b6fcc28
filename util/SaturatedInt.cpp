#include "util/SaturatedInt.h"

#include <climits>
#include <cstdlib>

int SaturatedAtoi(const char* pszText) {
    // long long has 64 bits on every target, 32-bit ARM included; beyond it strtoll
    // saturates itself.
    const long long nValue = std::strtoll(pszText, nullptr, 10);
    if (nValue > INT_MAX) return INT_MAX;
    if (nValue < INT_MIN) return INT_MIN;
    return static_cast<int>(nValue);
}
