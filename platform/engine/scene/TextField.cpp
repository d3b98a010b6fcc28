/*
 * Edits UTF-8 text held as raw bytes, cutting it only where a character starts. Setting and
 * inserting both build a complete new string and hand it to TakeText, which trims, swaps and
 * wipes; deleting shortens the text in place. Focus drives the caret through one keyed schedule.
 */
#include "platform/engine/scene/TextField.h"

#include <string.h>

namespace engine {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

size_t CountCharacters(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) count += !IsContinuation(c);
    return count;
}

// Byte length of the first `characters` characters.
size_t PrefixBytes(const std::string& text, size_t characters) {
    // For "aéb" (bytes 61 C3 A9 62) and 2 characters, the third character starts at index 3, so 3
    // is returned and é stays whole.
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[i])) && seen++ == characters) return i;
    }
    return text.size();
}

const char* const kCaretKey = "text-field-caret";
bool g_bCaretBlinks = true;  // UI thread, like the fields

// Every byte of the buffer, past the end too (a shortened text leaves bytes there).
void Wipe(std::string& text) {
    // Growing only to the capacity does not reallocate, so the zeroing reaches the old bytes.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace

TextField::~TextField() {
    Wipe(m_strText);
}

void TextField::TakeText(std::string& next) {
    if (m_bMaxLength) next.resize(PrefixBytes(next, static_cast<size_t>(m_nMaxLength)));
    if (next != m_strText) MarkChanged();
    // After the swap next holds the old text, so the wipe below clears that one.
    m_strText.swap(next);
    Wipe(next);
}

void TextField::SetString(const std::string& text) {
    std::string next(text);
    TakeText(next);
}

void TextField::InsertText(const std::string& text) {
    std::string next;
    // Reserving first keeps the appends from reallocating and freeing an unwiped copy.
    next.reserve(m_strText.size() + text.size());
    next.append(m_strText).append(text);
    TakeText(next);
}

void TextField::DeleteBackward() {
    while (!m_strText.empty()) {
        const auto c = static_cast<unsigned char>(m_strText.back());
        m_strText.pop_back();
        MarkChanged();
        if (!IsContinuation(c)) break;
    }
}

void TextField::SetCaretBlinks(bool blinks) {
    g_bCaretBlinks = blinks;
}

void TextField::SetFocused(bool focused) {
    // A repeated call returns here, so it does not restart the blink.
    if (focused == m_bFocused) return;
    m_bFocused = focused;
    m_bCaretOn = true;
    MarkChanged();
    if (!focused || !g_bCaretBlinks) return Unschedule(kCaretKey);
    Schedule(
        kCaretKey,
        [this](float) {
            m_bCaretOn = !m_bCaretOn;
            MarkChanged();
        },
        kCaretBlinkSeconds);
}

std::string TextField::GetDisplayText() const {
    if (!m_bPassword) return m_strText;
    std::string shown;
    for (size_t i = CountCharacters(m_strText); i > 0; --i) shown += m_strMask;
    return shown;
}

}  // namespace engine
