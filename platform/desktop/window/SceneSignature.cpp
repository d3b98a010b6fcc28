/*
 * Walks the tree depth first and feeds each visible node's address, geometry and look into one
 * running hash. The order of the calls is part of the result, so swapping two siblings changes it.
 * Nothing is stored between calls; the caller compares the numbers.
 */
#include "platform/desktop/window/SceneSignature.h"

#include <cstring>
#include <string>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"

namespace desktop {

namespace {

// FNV-1a over the bytes of each value.
class Hash {
public:
    template <class T>
    void Add(const T& value) {
        unsigned char bytes[sizeof(T)];
        // Hashes the object's own bytes, so T must be trivially copyable; strings take the
        // overload below, which reads their characters.
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) m_value = (m_value ^ b) * 1099511628211ull;
    }
    void Add(const std::string& text) {
        // The length goes in first so that neighbouring texts cannot run together: "ab" then "c"
        // differs from "a" then "bc".
        Add(text.size());
        for (unsigned char b : text) m_value = (m_value ^ b) * 1099511628211ull;
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 14695981039346656037ull;
};

void AddLook(Hash& hash, const engine::Node& node) {
    // The tests are independent, not a chain of else: a node matching several of these types adds
    // the look of each.
    if (auto* widget = dynamic_cast<const engine::Widget*>(&node)) {
        hash.Add(widget->IsBright());
        hash.Add(widget->GetPressedZoom());
    }
    if (auto* text = dynamic_cast<const engine::Text*>(&node)) hash.Add(text->GetString());
    if (auto* field = dynamic_cast<const engine::TextField*>(&node)) {
        hash.Add(field->GetDisplayText());
        hash.Add(field->GetPlaceHolder());
    }
    if (auto* button = dynamic_cast<const engine::Button*>(&node)) {
        hash.Add(button->GetTitleText());
        hash.Add(button->IsHighlighted());
    }
    if (auto* box = dynamic_cast<const engine::CheckBox*>(&node)) hash.Add(box->IsSelected());
    if (auto* image = dynamic_cast<const engine::ImageView*>(&node))
        hash.Add(image->GetTextureName());
    if (auto* panel = dynamic_cast<const engine::Panel*>(&node)) {
        hash.Add(panel->GetBackgroundImage());
        hash.Add(panel->HasBackgroundColor());
    }
}

void AddNode(Hash& hash, engine::Node& node) {
    hash.Add(&node);
    hash.Add(node.IsVisible());
    // A hidden node adds its address and the flag, then stops, so changes beneath it cause no
    // redraw until it is shown.
    if (!node.IsVisible()) return;
    hash.Add(node.GetPosition());
    hash.Add(node.GetContentSize());
    hash.Add(node.GetAnchorPoint());
    hash.Add(node.GetScaleX());
    hash.Add(node.GetScaleY());
    hash.Add(node.GetRotation());
    hash.Add(node.GetOpacity());
    hash.Add(node.GetColor());
    hash.Add(node.GetLocalZOrder());
    AddLook(hash, node);
    hash.Add(node.GetChildrenCount());
    for (const auto& child : node.GetChildren()) AddNode(hash, *child);
}

}  // namespace

uint64_t SceneSignature(engine::Node& root) {
    // Layout is settled before hashing, so the positions and sizes read are the ones after the
    // refresh.
    root.RefreshLayout();
    Hash hash;
    AddNode(hash, root);
    return hash.Value();
}

}  // namespace desktop
