#pragma once
// CheckBox: a widget that is selected or not and toggles itself when a touch is
// released on it, before its listener hears "ended". Looks for both states.
#include "platform/engine/scene/Look.h"
#include "platform/engine/scene/Widget.h"

namespace engine {

class CheckBox : public Widget {
public:
    CheckBox() { SetTouchEnabled(true); }

    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected) { Change(m_bSelected, selected); }
    const Look& GetOffLook() const { return m_off; }
    void SetOffLook(const Look& look) { Change(m_off, look); }
    const Look& GetOnLook() const { return m_on; }
    void SetOnLook(const Look& look) { Change(m_on, look); }
    const Look& GetCurrentLook() const { return m_bSelected ? m_on : m_off; }

protected:
    CheckBox(const CheckBox&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new CheckBox(*this));
    }
    void OnReleasedInside() override { SetSelected(!m_bSelected); }

private:
    bool m_bSelected = false;
    Look m_off, m_on;
};

}  // namespace engine
