#pragma once
// Text: a label; a UTF-8 string drawn in a font at a size and colour, aligned
// horizontally inside the node's content size.
#include <string>

#include "platform/engine/TextAlign.h"
#include "platform/engine/Widget.h"

namespace engine {

class Text : public Widget {
public:
    Text() = default;

    const std::string& GetString() const { return m_strText; }
    void SetString(const std::string& text) { m_strText = text; }
    const std::string& GetFontName() const { return m_strFontName; }
    void SetFontName(const std::string& name) { m_strFontName = name; }
    float GetFontSize() const { return m_fFontSize; }
    void SetFontSize(float size) { m_fFontSize = size; }
    Color GetTextColor() const { return m_textColor; }
    void SetTextColor(Color color) { m_textColor = color; }
    TextAlign GetTextHorizontalAlignment() const { return m_align; }
    void SetTextHorizontalAlignment(TextAlign align) { m_align = align; }

protected:
    Text(const Text&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new Text(*this));
    }

private:
    std::string m_strText;
    std::string m_strFontName;
    float m_fFontSize = 24.0f;
    Color m_textColor;
    TextAlign m_align = TextAlign::kLeft;
};

}  // namespace engine
