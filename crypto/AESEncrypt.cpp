#include "crypto/AESEncrypt.h"

#include <cstdlib>
#include <cstring>

#include "util/HexCodec.h"
#include "util/SaturatedInt.h"
#include "util/SecureZero.h"

namespace {

constexpr std::size_t kKeyLength = 16;

const unsigned char* Bytes(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

}  // namespace

CAESEncrypt::~CAESEncrypt() {
    SecureZero(m_szResult, sizeof m_szResult);
    SecureZero(&m_encData, sizeof m_encData);
}

bool CAESEncrypt::Initialize(const char* key) {
    if (key == nullptr || key[0] == '\0') throw "MakeKey exception Empty key";
    // Reading 16 bytes of a shorter text would run past it; a longer one is not the
    // server's key either.
    if (strnlen(key, kKeyLength + 1) != kKeyLength) throw "MakeKey exception Incorrect key length";
    m_aes.MakeKey(Bytes(key), CRijndael::sm_chain0, kKeyLength, 16);
    return true;
}

const char* CAESEncrypt::Encrypt(const char* text) {
    if (text == nullptr) text = "";
    const std::size_t length = strnlen(text, MAX_PLAIN + 1);
    if (length > MAX_PLAIN) throw "Encrypt exception 3";

    // The plain text must not outlive the call in the object, whatever happens below.
    struct Wipe {
        CEncData& data;
        std::size_t length;
        ~Wipe() {
            SecureZero(data.m_szText, length);
            SecureZero(data.m_szPaddedText, data.m_nPaddedLength);
        }
    } wipe{m_encData, length};

    m_encData.SetData(text);
    const int padded = m_encData.m_nPaddedLength;
    unsigned char cipher[MAX_PLAIN];
    m_aes.ResetChain();
    m_aes.Encrypt(Bytes(m_encData.m_szPaddedText), cipher, padded, CRijndael::CBC);
    CharStr2HexStr(cipher, m_szResult, padded);
    return m_szResult;
}

std::size_t CAESEncrypt::DecryptHex(const char* hex, unsigned char* plain) {
    if (hex == nullptr) hex = "";
    const std::size_t length = strnlen(hex, MAX_HEX + 1);
    if (length > MAX_HEX) throw "Decrypt exception 3";
    const std::size_t n = length / 2;  // an unpaired last character is ignored
    unsigned char cipher[MAX_HEX / 2];
    m_aes.ResetChain();
    HexStr2CharStr(hex, cipher, static_cast<int>(n));
    // Refuses an unkeyed object and any n that is not a whole number of blocks, which
    // covers every text shorter than 32 characters.
    m_aes.Decrypt(cipher, plain, n, CRijndael::CBC);
    plain[n] = 0;
    return n;
}

const char* CAESEncrypt::Decrypt(const char* hex) {
    unsigned char plain[MAX_HEX / 2 + 1];
    const std::size_t n = DecryptHex(hex, plain);
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(plain));
    std::memcpy(m_szResult, plain, length + 1);
    SecureZero(plain, n);
    return m_szResult;
}

const char* CAESEncrypt::TrimRight(const char* text) {
    if (text == nullptr) text = "";
    std::size_t length = strnlen(text, MAX_TRIM + 1);
    if (length > MAX_TRIM) throw "TrimRight exception";
    while (length > 0 && text[length - 1] == ' ') --length;
    std::memmove(m_szResult, text, length);  // text may be m_szResult itself
    m_szResult[length] = '\0';
    return m_szResult;
}

int CAESEncrypt::GetEncryptInt(const char* hex, char separator) {
    unsigned char plain[MAX_HEX / 2 + 1];
    const std::size_t n = DecryptHex(hex, plain);
    const char* text = reinterpret_cast<const char*>(plain);
    const std::size_t length = std::strlen(text);
    const char* number = text;
    for (std::size_t i = length; i-- > 0;) {
        if (text[i] == separator) {
            number = text + i + 1;
            break;
        }
    }
    // An out-of-range number saturates instead of being undefined.
    const int value = SaturatedAtoi(number);
    SecureZero(plain, n);
    return value;
}
