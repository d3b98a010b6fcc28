#pragma once
// CSecretText: a text such as a password on its way to a worker thread. Every copy wipes
// its bytes when it goes, and a move copies the bytes and wipes the source at once, so a
// text handed through std::thread's argument storage leaves no copy in a freed block: a
// moved-from std::string keeps its short text in its own bytes, and a longer one hands its
// buffer on unwiped.
#include <string>

class CSecretText {
public:
    CSecretText() = default;
    // A copy of str; str itself stays its owner's to wipe.
    explicit CSecretText(const std::string& str) : m_str(str) {}
    CSecretText(const CSecretText& other) : m_str(other.m_str) {}
    CSecretText(CSecretText&& other) : m_str(other.m_str) { other.Wipe(); }
    CSecretText& operator=(const CSecretText&) = delete;
    CSecretText& operator=(CSecretText&&) = delete;
    ~CSecretText() { Wipe(); }

    const std::string& Get() const { return m_str; }
    // Clears every byte of the buffer and empties the text.
    void Wipe();

private:
    std::string m_str;
};
