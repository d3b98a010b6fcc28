#pragma once
// Sequence: runs its parts one after the other; time left over when a part ends goes to
// the next part in the same frame, so a completion runs right after the last frame of
// the move before it.
#include <memory>
#include <vector>

#include "platform/engine/schedule/Action.h"

namespace engine {

class Sequence : public Action {
public:
    explicit Sequence(std::vector<std::unique_ptr<Action>> parts) : m_vtParts(std::move(parts)) {}
    template <class... A>
    static std::unique_ptr<Sequence> Of(std::unique_ptr<A>... parts) {
        std::vector<std::unique_ptr<Action>> list;
        (list.push_back(std::move(parts)), ...);
        return std::make_unique<Sequence>(std::move(list));
    }

    void StartWithTarget(Node* target) override;
    void Step(double dt) override;
    bool IsDone() const override { return m_nIndex >= m_vtParts.size(); }
    double Overflow() const override { return m_fOverflow; }
    void Stop() override;

private:
    std::vector<std::unique_ptr<Action>> m_vtParts;
    size_t m_nIndex = 0;
    double m_fOverflow = 0;
};

}  // namespace engine
