/*
 * Wraps the hex functions for strings, sizing each result before they fill it through a raw
 * pointer; the character-set functions convert nothing.
 */
#include "util/MyEncoding.h"

#include <algorithm>

#include "platform/log/PlatformLog.h"
#include "util/HexCodec.h"

void CMyEncoding::Char2Hex(unsigned char byte, char out[3]) {
    ::Char2Hex(byte, out);
}

void CMyEncoding::Hex2Char(const char* hex, unsigned char& byte) {
    ::Hex2Char(hex, byte);
}

std::string CMyEncoding::CharStr2HexStr(std::string_view text) {
    // The closing zero lands on the string's own terminator, so 2n characters are enough.
    std::string hex(2 * text.size(), '\0');
    ::CharStr2HexStr(reinterpret_cast<const unsigned char*>(text.data()), hex.data(),
                     static_cast<int>(text.size()));
    return hex;
}

std::string CMyEncoding::HexStr2CharStr(std::string_view hex) {
    // An odd last character is dropped: "414" gives one byte.
    std::string bytes(hex.size() / 2, '\0');
    ::HexStr2CharStr(hex.data(), reinterpret_cast<unsigned char*>(bytes.data()),
                     static_cast<int>(bytes.size()));
    // Without a zero byte, find returns npos and min keeps the full size; "410042" is cut to "A".
    bytes.resize(std::min(bytes.find('\0'), bytes.size()));
    return bytes;
}

int CMyEncoding::code_convert(const char*, const char*, const char*, std::size_t, char*,
                              std::size_t) {
    return 0;
}

std::string CMyEncoding::u2a(std::string_view text) {
    PlatformLog("::u2a in(%.*s) out(%s)", static_cast<int>(text.size()), text.data(), "");
    return {};
}

std::string CMyEncoding::a2u(std::string_view text) {
    PlatformLog("::a2u in(%.*s) out(%s)", static_cast<int>(text.size()), text.data(), "");
    return {};
}
