#pragma once
// View: the drawing surface as the engine sees it. The frame size is in device pixels
// (origin top-left, y down, as touches arrive); the design resolution is the screen's
// own point space (origin bottom-left, y up). "Show all" scales uniformly so that the
// whole design area stays visible, centred, with borders on the spare sides.
#include <string>

#include "platform/engine/geometry/Rect.h"
#include "platform/engine/geometry/ShowAll.h"
#include "platform/engine/loop/ContextAttributes.h"

namespace engine {

enum class ResolutionPolicy { kShowAll };

class View {
public:
    View(std::string title, Size frameSize);

    const std::string& GetTitle() const { return m_strTitle; }
    Size GetFrameSize() const { return m_frameSize; }
    void SetFrameSize(Size frameSize);
    void SetDesignResolutionSize(Size design, ResolutionPolicy policy);
    Size GetDesignResolutionSize() const { return m_design; }
    ResolutionPolicy GetResolutionPolicy() const { return m_policy; }

    // The design area's place in the frame: what the renderer, the overlay and the
    // baselines' pixel boxes draw and measure by.
    const ShowAll& GetShowAll() const { return m_showAll; }
    // The same design area in a frame of another size (a window's surface in the middle
    // of a resize).
    ShowAll GetShowAllIn(int width, int height) const {
        return ShowAll::Fit(m_design, width, height);
    }
    // Device pixels per design point.
    float GetScale() const { return static_cast<float>(m_showAll.scale); }
    // The design area's place in the frame, in device pixels from the top-left.
    Rect GetViewport() const;
    Vec2 FrameToDesign(Vec2 framePoint) const;
    Vec2 DesignToFrame(Vec2 designPoint) const;

    // The attributes the application asks for before the surface exists; one set per
    // process, as on the phone.
    static void SetContextAttributes(const ContextAttributes& attributes);
    static ContextAttributes GetContextAttributes();

private:
    void UpdateScale();

    std::string m_strTitle;
    Size m_frameSize;
    Size m_design;
    ResolutionPolicy m_policy = ResolutionPolicy::kShowAll;
    ShowAll m_showAll;
};

}  // namespace engine
