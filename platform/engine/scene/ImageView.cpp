/*
 * Ties a widget to a picture by name alone: GetTexture looks the name up in the cache on each
 * call, so no pointer is kept that a cleared cache would leave dangling.
 */
#include "platform/engine/scene/ImageView.h"

#include "platform/engine/resources/Texture.h"
#include "platform/engine/resources/TextureCache.h"
#include "platform/engine/scene/SceneServices.h"

namespace engine {

bool ImageView::LoadTexture(const std::string& name) {
    auto* services = SceneServices::Current();
    Texture* texture = services ? services->GetTextureCache().AddImage(name) : nullptr;
    if (!texture) return false;
    Change(m_strTexture, name);
    // Only an unset size is filled in; one already there survives a change of picture.
    if (GetContentSize() == Size{})
        SetContentSize(
            {static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())});
    return true;
}

Texture* ImageView::GetTexture() const {
    auto* services = SceneServices::Current();
    if (!services || m_strTexture.empty()) return nullptr;
    return services->GetTextureCache().GetTexture(m_strTexture);
}

}  // namespace engine
