/*
 * Keeps the mapping between device pixels and design points. Each change of the frame or design
 * size goes through UpdateScale, which refreshes m_showAll, and the viewport and both conversions
 * work from that result. The context attributes stand apart: one mutex-guarded set for the
 * process, usable before a View exists.
 */
#include "platform/engine/loop/View.h"

#include <mutex>

namespace engine {

namespace {
std::mutex g_attributesMutex;
ContextAttributes g_attributes;
}  // namespace

View::View(std::string title, Size frameSize)
    : m_strTitle(std::move(title)), m_frameSize(frameSize), m_design(frameSize) {
    UpdateScale();
}

void View::SetFrameSize(Size frameSize) {
    m_frameSize = frameSize;
    UpdateScale();
}

void View::SetDesignResolutionSize(Size design, ResolutionPolicy policy) {
    if (design.width <= 0 || design.height <= 0) return;
    m_design = design;
    m_policy = policy;
    UpdateScale();
}

void View::UpdateScale() {
    // A design without area, as after starting with an empty frame, keeps the previous mapping.
    if (m_design.width <= 0 || m_design.height <= 0) return;
    m_showAll = ShowAll::Fit(m_design, m_frameSize.width, m_frameSize.height);
}

Rect View::GetViewport() const {
    // A 960x640 design in a 1920x1440 frame has scale 2, so the viewport is 1920x1280 with its top
    // at 80.
    return {{float(m_showAll.left), float(m_showAll.top)},
            {float(m_design.width * m_showAll.scale), float(m_design.height * m_showAll.scale)}};
}

Vec2 View::FrameToDesign(Vec2 p) const {
    if (m_showAll.scale <= 0) return {};
    return {float(m_showAll.DesignX(p.x)), float(m_showAll.DesignY(p.y))};
}

Vec2 View::DesignToFrame(Vec2 p) const {
    return {float(m_showAll.PixelX(p.x)), float(m_showAll.PixelY(p.y))};
}

void View::SetContextAttributes(const ContextAttributes& attributes) {
    std::lock_guard lock(g_attributesMutex);
    g_attributes = attributes;
}

ContextAttributes View::GetContextAttributes() {
    std::lock_guard lock(g_attributesMutex);
    return g_attributes;
}

}  // namespace engine
