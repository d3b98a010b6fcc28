#pragma once
// TextLook: how a widget draws its text (font, size, colour, horizontal alignment); shared
// by the label and the text field.
#include <string>

#include "platform/engine/geometry/Color.h"
#include "platform/engine/scene/TextAlign.h"

namespace engine {

class TextLook {
public:
    const std::string& GetFontName() const { return m_strFontName; }
    void SetFontName(const std::string& name) { ChangeLook(m_strFontName, name); }
    float GetFontSize() const { return m_fFontSize; }
    void SetFontSize(float size) { ChangeLook(m_fFontSize, size); }
    Color GetTextColor() const { return m_textColor; }
    void SetTextColor(Color color) { ChangeLook(m_textColor, color); }
    TextAlign GetTextHorizontalAlignment() const { return m_align; }
    void SetTextHorizontalAlignment(TextAlign align) { ChangeLook(m_align, align); }

protected:
    TextLook() = default;
    TextLook(const TextLook&) = default;
    ~TextLook() = default;
    // The node that carries the look marks itself changed.
    virtual void OnTextLookChanged() = 0;

private:
    template <class T>
    void ChangeLook(T& property, const T& value) {
        if (property == value) return;
        property = value;
        OnTextLookChanged();
    }

    std::string m_strFontName;
    float m_fFontSize = 24.0f;
    Color m_textColor;
    TextAlign m_align = TextAlign::kLeft;
};

}  // namespace engine
