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
    void SetFontName(const std::string& name) { m_strFontName = name; }
    float GetFontSize() const { return m_fFontSize; }
    void SetFontSize(float size) { m_fFontSize = size; }
    Color GetTextColor() const { return m_textColor; }
    void SetTextColor(Color color) { m_textColor = color; }
    TextAlign GetTextHorizontalAlignment() const { return m_align; }
    void SetTextHorizontalAlignment(TextAlign align) { m_align = align; }

private:
    std::string m_strFontName;
    float m_fFontSize = 24.0f;
    Color m_textColor;
    TextAlign m_align = TextAlign::kLeft;
};

}  // namespace engine
