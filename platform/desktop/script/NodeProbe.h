#pragma once
// NodeProbe: what a tester asks of a node: is it shown, what text does it show, what
// kind is it; and the whole tree as JSON. A password field gives its mask, never its
// text. UI thread only.
#include <string>
#include <vector>

#include "platform/desktop/script/ScriptHost.h"
#include "platform/engine/geometry/Size.h"

namespace engine {
class Node;
}

namespace desktop {

// An action runs on it or on one of its ancestors: it has not arrived, nor left.
bool IsMoving(const engine::Node& node);

// In sight: the node and its ancestors visible and not transparent, its box inside the
// screen (the design area) and inside every clipping ancestor (a row scrolled out of its
// list is not in sight), moving or not.
bool IsInSight(const engine::Node& node, engine::Size screen);

// Shown: in sight, and no action running on it or its ancestors (it has arrived).
bool IsShown(const engine::Node& node, engine::Size screen);

// The text a text, a text field (masked in password mode) or a button shows; false for
// nodes without one.
bool ShownText(const engine::Node& node, std::string& text);

// A text as messages show it: in double quotes, a line break as "\n".
std::string QuotedText(const std::string& text);

// "scene", "layer", "panel", "button", "checkbox", "text", "textfield", "image",
// "listview", "widget" or "node".
const char* KindOf(const engine::Node& node);

// name, tag, kind, visible, bright, touch enabled, text, position and size (the box in
// design points, from the bottom-left), shown, children. Names and texts that are not
// UTF-8 carry U+FFFD in place of their bad bytes. The root also carries the shade's
// notifications ("shade": texts and times posted). The JSON text, indented by two.
std::string DumpTree(const engine::Node& root, engine::Size screen,
                     const std::vector<ShadeNotice>& shade);

}  // namespace desktop
