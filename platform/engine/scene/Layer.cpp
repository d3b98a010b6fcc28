/*
 * Gives the layer the design size when one is known; Init succeeds either way.
 */
#include "platform/engine/scene/Layer.h"

#include "platform/engine/scene/SceneServices.h"

namespace engine {

bool Layer::Init() {
    auto* services = SceneServices::Current();
    if (auto size = services ? services->GetDesignSize() : std::nullopt) SetContentSize(*size);
    return true;
}

}  // namespace engine
