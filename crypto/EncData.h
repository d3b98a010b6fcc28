#pragma once
// The padding step of the text cipher on its own: the text followed by spaces up to the
// next multiple of 16 bytes (none when it is one already, nothing for an empty text).
#include <cstddef>

class CEncData {
public:
    // Texts of at most this many bytes fit the text field.
    static constexpr std::size_t MAX_TEXT = 1000;

    // Fills the three fields; a longer text throws "SetData exception" and changes nothing.
    void SetData(const char* text);

    char m_szText[MAX_TEXT + 1] = {};
    char m_szPaddedText[2003] = {};
    int m_nPaddedLength = 0;
};
