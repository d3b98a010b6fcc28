#pragma once
// CMyEncoding: text conversions, all class-level. The hex operations use the wire's hex
// form (util/HexCodec.h) and return strings; the character-set entry points convert
// nothing. Re-entrant.
#include <cstddef>
#include <string>
#include <string_view>

class CMyEncoding {
public:
    CMyEncoding() {}
    ~CMyEncoding() {}

    // As the free functions of util/HexCodec.h.
    static void Char2Hex(unsigned char byte, char out[3]);
    static void Hex2Char(const char* hex, unsigned char& byte);

    // The hex form of every byte of text.
    static std::string CharStr2HexStr(std::string_view text);
    // The bytes of the pairs of hex, up to the first zero byte.
    static std::string HexStr2CharStr(std::string_view hex);

    // No character-set conversion exists here: returns 0 and writes nothing.
    static int code_convert(const char* fromCharset, const char* toCharset, const char* in,
                            std::size_t inLength, char* out, std::size_t outSize);
    // Return an empty string and write a log line with the input.
    static std::string u2a(std::string_view text);
    static std::string a2u(std::string_view text);
};
