#pragma once
// TextField: an editable one-line text with a placeholder shown while it is empty.
// In password mode it shows one mask character per character typed; the text itself
// stays as typed. An optional maximum length counts characters (UTF-8 code points).
// The field may hold a password: every buffer of text it lets go (a replaced text, its
// own when it goes) is wiped first. While it has the focus (typing goes to it) it shows a
// focus look and a caret after its text; the caret blinks on the engine's clock (a schedule,
// so it follows whatever drives the frames), or stays on where the blinking is switched off
// so that screenshots settle.
#include <string>

#include "platform/engine/scene/TextLook.h"
#include "platform/engine/scene/Widget.h"

namespace engine {

class TextField : public Widget, public TextLook {
public:
    TextField() { SetTouchEnabled(true); }
    ~TextField() override;

    const std::string& GetString() const { return m_strText; }
    void SetString(const std::string& text);
    // Keyboard input: appends within the maximum length; removes the last character.
    void InsertText(const std::string& text);
    void DeleteBackward();
    // What is drawn: the text, masked in password mode (the placeholder is separate).
    std::string GetDisplayText() const;

    const std::string& GetPlaceHolder() const { return m_strPlaceHolder; }
    void SetPlaceHolder(const std::string& text) { Change(m_strPlaceHolder, text); }
    Color GetPlaceHolderColor() const { return m_placeHolderColor; }
    void SetPlaceHolderColor(Color color) { Change(m_placeHolderColor, color); }
    bool IsPasswordEnabled() const { return m_bPassword; }
    void SetPasswordEnabled(bool enabled) { Change(m_bPassword, enabled); }
    const std::string& GetPasswordStyleText() const { return m_strMask; }
    void SetPasswordStyleText(const std::string& mask) { Change(m_strMask, mask); }
    bool IsMaxLengthEnabled() const { return m_bMaxLength; }
    void SetMaxLengthEnabled(bool enabled) { m_bMaxLength = enabled; }
    int GetMaxLength() const { return m_nMaxLength; }
    void SetMaxLength(int length) { m_nMaxLength = length < 0 ? 0 : length; }

    // The focus, as the touch dispatcher gives it; the caret starts shown.
    bool IsFocused() const { return m_bFocused; }
    void SetFocused(bool focused);
    // Whether the caret shows at this moment (never without the focus).
    bool IsCaretShown() const { return m_bFocused && m_bCaretOn; }
    // Every field's caret blinks (the default) or stays on; for fields focused from then on.
    static void SetCaretBlinks(bool blinks);
    static constexpr float kCaretBlinkSeconds = 0.5f;

protected:
    TextField(const TextField&) = default;
    // A copy starts without the focus.
    std::unique_ptr<Node> CloneSelf() const override {
        auto copy = std::unique_ptr<TextField>(new TextField(*this));
        copy->m_bFocused = false;
        copy->m_bCaretOn = true;
        return copy;
    }
    void OnTextLookChanged() override { MarkChanged(); }

private:
    // Takes next's bytes as the text (within the maximum length); next is left wiped.
    void TakeText(std::string& next);

    std::string m_strText;
    std::string m_strPlaceHolder;
    Color m_placeHolderColor{128, 128, 128, 255};
    bool m_bPassword = false;
    std::string m_strMask = "*";
    bool m_bMaxLength = false;
    int m_nMaxLength = 0;
    bool m_bFocused = false;
    bool m_bCaretOn = true;
};

}  // namespace engine
