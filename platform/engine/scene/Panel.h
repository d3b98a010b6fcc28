#pragma once
// Panel: a container widget with an optional background (a colour, a picture, or
// both; the picture over the colour). With touch enabled it takes every touch on its
// area, so nothing below it can be touched: the overlay that blocks the screen.
#include <string>

#include "platform/engine/scene/Widget.h"

namespace engine {

class Panel : public Widget {
public:
    Panel() = default;

    bool HasBackgroundColor() const { return m_bHasColor; }
    Color GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(Color color) {
        Change(m_backgroundColor, color), Change(m_bHasColor, true);
    }
    void ClearBackgroundColor() { Change(m_bHasColor, false); }
    const std::string& GetBackgroundImage() const { return m_strBackgroundImage; }
    void SetBackgroundImage(const std::string& name) { Change(m_strBackgroundImage, name); }

protected:
    Panel(const Panel&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new Panel(*this));
    }

private:
    bool m_bHasColor = false;
    Color m_backgroundColor;
    std::string m_strBackgroundImage;
};

}  // namespace engine
