/*
 * Views keep a texture's name and look the texture up in the engine's cache on each request.
 */
#include "platform/engine/ImageView.h"

#include "platform/engine/Texture.h"
#include "platform/engine/TextureCache.h"
#include "platform/engine/UiEngine.h"

namespace engine {

bool ImageView::LoadTexture(const std::string& name) {
    auto* engine = UiEngine::GetInstance();
    Texture* texture = engine ? engine->GetTextureCache().AddImage(name) : nullptr;
    // A failed load returns before anything changes, so the previous texture name and size stay.
    if (!texture) return false;
    m_strTexture = name;
    // Only an unset size is taken from the texture.
    if (GetContentSize() == Size{})
        SetContentSize(
            {static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())});
    return true;
}

Texture* ImageView::GetTexture() const {
    auto* engine = UiEngine::GetInstance();
    if (!engine || m_strTexture.empty()) return nullptr;
    return engine->GetTextureCache().GetTexture(m_strTexture);
}

}  // namespace engine
