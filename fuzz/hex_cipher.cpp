// Hex decoding (the free functions and CMyEncoding) and the text cipher: decrypting any
// hex text, and an encrypt-then-decrypt round trip that must give the text back. The
// key comes from the input too, so no key lives here.
#include <string>
#include <vector>

#include "crypto/AESEncrypt.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "util/HexCodec.h"
#include "util/MyEncoding.h"

namespace {

bool IsWireHex(const std::string& s) {
    return s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

void CheckHex(const std::string& hex) {
    const int pairs = static_cast<int>(hex.size() / 2);
    std::vector<unsigned char> bytes(pairs);
    HexStr2CharStr(hex.c_str(), bytes.data(), pairs);
    if (pairs > 0) {
        unsigned char first = 0;
        Hex2Char(hex.c_str(), first);
        FuzzCheck(first == bytes[0], "Hex2Char reads the first pair as HexStr2CharStr does");
    }
    std::vector<char> back(2 * pairs + 1);
    CharStr2HexStr(bytes.data(), back.data(), pairs);
    if (IsWireHex(hex))
        FuzzCheck(hex.compare(0, 2 * pairs, back.data()) == 0,
                  "upper-case hex survives decoding and encoding");
    const std::string text = CMyEncoding::HexStr2CharStr(hex);
    FuzzCheck(text.size() <= static_cast<size_t>(pairs), "a pair gives at most one byte");
    CMyEncoding::CharStr2HexStr(text);
}

void CheckDecrypt(CAESEncrypt& aes, const std::string& hex, char separator) {
    try {
        aes.TrimRight(aes.Decrypt(hex.c_str()));
    } catch (const char*) {  // a refused text: not whole blocks, too long
    }
    try {
        aes.GetEncryptInt(hex.c_str(), separator);
    } catch (const char*) {
    }
}

void CheckRoundTrip(CAESEncrypt& aes, const std::string& plain) {
    if (plain.empty() || plain.size() > CAESEncrypt::MAX_PLAIN) return;
    const std::string hex = aes.Encrypt(plain.c_str());
    FuzzCheck(hex.size() == 2 * ((plain.size() + 15) / 16 * 16), "2p hex characters");
    FuzzCheck(IsWireHex(hex), "the cipher text is upper-case hex");
    const std::string back = aes.TrimRight(aes.Decrypt(hex.c_str()));
    const size_t kept = plain.find_last_not_of(' ');
    FuzzCheck(back == plain.substr(0, kept == std::string::npos ? 0 : kept + 1),
              "decrypting the cipher text gives the text without its trailing spaces");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::string key = in.Take(16);
    key.resize(16, 'k');
    for (char& c : key)
        if (c == '\0') c = 'k';  // the key is a zero-terminated text of 16 characters
    const char separator = static_cast<char>(in.Byte());
    const std::string text = in.Rest();
    const std::string zeroTerminated = text.c_str();

    CheckHex(zeroTerminated);
    CAESEncrypt aes;
    aes.Initialize(key.c_str());
    CheckDecrypt(aes, zeroTerminated, separator);
    CheckRoundTrip(aes, zeroTerminated);
    return 0;
}
