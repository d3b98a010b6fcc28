/*
 * Holds one process-wide, non-owning pointer to the registered services in an atomic; it is null
 * until something registers.
 */
#include "platform/engine/scene/SceneServices.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<SceneServices*> g_pServices{nullptr};

}  // namespace

SceneServices* SceneServices::Current() {
    return g_pServices.load();
}

void SceneServices::Register(SceneServices* services) {
    g_pServices.store(services);
}

}  // namespace engine
