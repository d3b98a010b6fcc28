/*
 * Gives a layer the view's design resolution as its size; without an engine or a view the size
 * stays as it was, and Init still succeeds.
 */
#include "platform/engine/Layer.h"

#include "platform/engine/UiEngine.h"
#include "platform/engine/View.h"

namespace engine {

bool Layer::Init() {
    auto* engine = UiEngine::GetInstance();
    if (engine && engine->GetView()) SetContentSize(engine->GetView()->GetDesignResolutionSize());
    return true;
}

}  // namespace engine
