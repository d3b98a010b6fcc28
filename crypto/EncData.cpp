/*
 * Copies a text into its plain and its space-padded field, checking the length before either is
 * touched.
 */
#include "crypto/EncData.h"

#include <cstring>

void CEncData::SetData(const char* text) {
    if (text == nullptr) text = "";
    const std::size_t length = strnlen(text, MAX_TEXT + 1);
    if (length > MAX_TEXT) throw "SetData exception";
    // Length 17 gives 32 / 16 * 16 = 32.
    const std::size_t padded = (length + 15) / 16 * 16;
    std::memcpy(m_szText, text, length);
    m_szText[length] = '\0';
    std::memcpy(m_szPaddedText, text, length);
    std::memset(m_szPaddedText + length, ' ', padded - length);
    m_szPaddedText[padded] = '\0';
    m_nPaddedLength = static_cast<int>(padded);
}
