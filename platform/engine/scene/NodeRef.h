#pragma once
// A non-owning reference to a node that turns null once the node is destroyed. Used where
// a node may vanish while something still remembers it (a touch in progress, a callback).
#include <memory>

namespace engine {

class Node;

class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(std::weak_ptr<Node*> token) : m_token(std::move(token)) {}

    Node* Get() const {
        auto alive = m_token.lock();
        return alive ? *alive : nullptr;
    }
    template <class T>
    T* As() const {
        return dynamic_cast<T*>(Get());
    }

private:
    std::weak_ptr<Node*> m_token;
};

}  // namespace engine
