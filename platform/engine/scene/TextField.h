#pragma once
// TextField: an editable one-line text with a placeholder shown while it is empty.
// In password mode it shows one mask character per character typed; the text itself
// stays as typed. An optional maximum length counts characters (UTF-8 code points).
// The field may hold a password: every buffer of text it lets go (a replaced text, its
// own when it goes) is wiped first.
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
    void SetPlaceHolder(const std::string& text) { m_strPlaceHolder = text; }
    Color GetPlaceHolderColor() const { return m_placeHolderColor; }
    void SetPlaceHolderColor(Color color) { m_placeHolderColor = color; }
    bool IsPasswordEnabled() const { return m_bPassword; }
    void SetPasswordEnabled(bool enabled) { m_bPassword = enabled; }
    const std::string& GetPasswordStyleText() const { return m_strMask; }
    void SetPasswordStyleText(const std::string& mask) { m_strMask = mask; }
    bool IsMaxLengthEnabled() const { return m_bMaxLength; }
    void SetMaxLengthEnabled(bool enabled) { m_bMaxLength = enabled; }
    int GetMaxLength() const { return m_nMaxLength; }
    void SetMaxLength(int length) { m_nMaxLength = length < 0 ? 0 : length; }

protected:
    TextField(const TextField&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new TextField(*this));
    }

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
};

}  // namespace engine
