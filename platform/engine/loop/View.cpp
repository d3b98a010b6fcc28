#include "platform/engine/loop/View.h"

#include <algorithm>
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
    if (m_design.width <= 0 || m_design.height <= 0) return;
    m_fScale = std::min(m_frameSize.width / m_design.width, m_frameSize.height / m_design.height);
    const Size shown{m_design.width * m_fScale, m_design.height * m_fScale};
    m_viewport = {{(m_frameSize.width - shown.width) / 2, (m_frameSize.height - shown.height) / 2},
                  shown};
}

Vec2 View::FrameToDesign(Vec2 p) const {
    if (m_fScale <= 0) return {};
    return {(p.x - m_viewport.origin.x) / m_fScale,
            m_design.height - (p.y - m_viewport.origin.y) / m_fScale};
}

Vec2 View::DesignToFrame(Vec2 p) const {
    return {m_viewport.origin.x + p.x * m_fScale,
            m_viewport.origin.y + (m_design.height - p.y) * m_fScale};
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
