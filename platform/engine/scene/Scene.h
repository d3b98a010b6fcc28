#pragma once
// Scene: the root of what is shown. The engine runs one scene at a time and sizes it to
// the design resolution.
#include "platform/engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    Scene() = default;

protected:
    Scene(const Scene&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new Scene(*this));
    }
};

}  // namespace engine
