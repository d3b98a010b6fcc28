#pragma once
// Button: a widget with a title and three looks: normal, pressed (held with the finger
// on it) and disabled (shown while dim). Touch is on from the start.
#include <string>

#include "platform/engine/scene/Look.h"
#include "platform/engine/scene/Widget.h"

namespace engine {

class Button : public Widget {
public:
    Button() { SetTouchEnabled(true); }

    const std::string& GetTitleText() const { return m_strTitle; }
    void SetTitleText(const std::string& text) { Change(m_strTitle, text); }
    const std::string& GetTitleFontName() const { return m_strFontName; }
    void SetTitleFontName(const std::string& name) { Change(m_strFontName, name); }
    float GetTitleFontSize() const { return m_fFontSize; }
    void SetTitleFontSize(float size) { Change(m_fFontSize, size); }
    Color GetTitleColor() const { return m_titleColor; }
    void SetTitleColor(Color color) { Change(m_titleColor, color); }

    const Look& GetNormalLook() const { return m_normal; }
    void SetNormalLook(const Look& look) { Change(m_normal, look); }
    const Look& GetPressedLook() const { return m_pressed; }
    void SetPressedLook(const Look& look) { Change(m_pressed, look); }
    const Look& GetDisabledLook() const { return m_disabled; }
    void SetDisabledLook(const Look& look) { Change(m_disabled, look); }
    // The look for the current state: disabled when dim, pressed when held, else normal.
    const Look& GetCurrentLook() const;

protected:
    Button(const Button&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new Button(*this));
    }

private:
    std::string m_strTitle;
    std::string m_strFontName;
    float m_fFontSize = 24.0f;
    Color m_titleColor;
    Look m_normal, m_pressed, m_disabled;
};

}  // namespace engine
