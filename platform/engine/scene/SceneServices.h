#pragma once
// SceneServices: what nodes reach while they live: the frame's action manager and
// scheduler, the deferred destruction of removed nodes, pictures, asset paths and the
// design size. The loop's engine provides them and registers itself while it exists, so
// the scene never reaches up into the loop; without it, nodes run no actions, hold no
// schedules and load no pictures.
#include <memory>
#include <optional>

#include "platform/engine/geometry/Size.h"

namespace engine {

class ActionManager;
class AssetPaths;
class Node;
class Scheduler;
class TextureCache;

class SceneServices {
public:
    // The registered services, or null.
    static SceneServices* Current();

    virtual ActionManager& GetActionManager() = 0;
    virtual Scheduler& GetScheduler() = 0;
    virtual TextureCache& GetTextureCache() = 0;
    virtual AssetPaths& GetAssetPaths() = 0;
    // The view's design resolution; none before a view is set.
    virtual std::optional<Size> GetDesignSize() const = 0;
    // Destroys the node now, or when the open callback scope closes.
    virtual void Dispose(std::unique_ptr<Node> node) = 0;

protected:
    SceneServices() = default;
    ~SceneServices() = default;
    SceneServices(const SceneServices&) = delete;
    SceneServices& operator=(const SceneServices&) = delete;
    // Null unregisters.
    static void Register(SceneServices* services);
};

}  // namespace engine
