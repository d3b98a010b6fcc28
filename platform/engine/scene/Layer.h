#pragma once
// Layer: a full-screen node that a screen derives from. Overrides: the creation hook
// Init (call Layer::Init first; it sizes the layer to the design resolution), the
// on-screen hook OnEnterTransitionDidFinish and the destructor.
#include "platform/engine/scene/Node.h"

namespace engine {

class Layer : public Node {
public:
    Layer() = default;
    ~Layer() override = default;

    bool Init() override;
    void OnEnterTransitionDidFinish() override {}

protected:
    Layer(const Layer&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new Layer(*this));
    }
};

}  // namespace engine
