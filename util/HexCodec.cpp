/*
 * Converts between bytes and pairs of hex characters; the string forms loop over the single-byte
 * ones, in buffers the caller provides.
 */
#include "util/HexCodec.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The value of one hex digit, or -1 for anything else (lower case included).
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void Char2Hex(unsigned char byte, char out[3]) {
    out[0] = kDigits[byte >> 4];
    out[1] = kDigits[byte & 0x0F];
    out[2] = '\0';
}

void Hex2Char(const char* hex, unsigned char& byte) {
    const int high = DigitValue(hex[0]);
    if (high < 0) {
        byte = 0;
        return;
    }
    const int low = DigitValue(hex[1]);
    // "4G" gives 4, not 64.
    byte = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
}

void CharStr2HexStr(const unsigned char* bytes, char* out, int n) {
    out[0] = '\0';
    // Each terminator is overwritten by the next pair, so only the last stays: for two bytes, the
    // one at out[4].
    for (int i = 0; i < n; ++i) Char2Hex(bytes[i], out + 2 * i);
}

void HexStr2CharStr(const char* hex, unsigned char* out, int n) {
    for (int i = 0; i < n; ++i) Hex2Char(hex + 2 * i, out[i]);
}
