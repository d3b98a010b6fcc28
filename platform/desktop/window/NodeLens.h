#pragma once
// NodeLens: the window's inspector, what F12 shows. The node under the mouse is outlined
// with its box, and a strip names it as a flow would (its shortest path) with its name,
// tag, kind, text and state; while a flow is recorded it offers the keys that add an
// expectation and shows the line added. It draws over the window's frame only: it is no part of
// the scene, so dumps and script screenshots never see it. UI thread only.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/geometry/Vec2.h"
#include "platform/render/FontCache.h"
#include "platform/render/TextPainter.h"

namespace engine {
class Node;
class UiEngine;
}  // namespace engine

namespace desktop {

// The node the inspector shows at a design point: the control a tap there would reach,
// otherwise the topmost node in sight whose box holds the point (also where the tap goes
// to a panel or list that holds that node); null when there is none.
engine::Node* InspectedNode(engine::UiEngine& engine, engine::Vec2 point);

class NodeLens {
public:
    NodeLens() : m_text(m_fonts) {}

    bool IsOn() const { return m_on; }
    void Toggle();
    // The mouse at (x, y) in window pixels.
    void PointAt(double x, double y);
    // Looks again under the mouse: the scene changes by itself.
    void Refresh(engine::UiEngine& engine);
    // The node under the mouse, looked for again; null when there is none.
    engine::Node* NodeUnder(engine::UiEngine& engine) const;
    // While a flow is recorded the strip offers its keys and shows the line a key added.
    void SetRecording(bool recording) { m_recording = recording; }
    void ShowAdded(const std::string& line);
    // The path of the node under the mouse; empty when there is none or nothing names it.
    std::string GetPath() const { return m_target ? m_target->path : std::string(); }
    // Changes whenever what is drawn changes.
    uint64_t GetVersion() const { return m_version; }

    // Draws over what the frame shows; nothing while off.
    void Draw(cairo_surface_t* frame);

private:
    struct Target {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box in window pixels
        std::string path, identity, text, state;
        bool operator==(const Target&) const = default;
    };

    std::string Elide(const render::TextStyle& style, const std::string& text, double width);

    render::FontCache m_fonts;
    render::TextPainter m_text;
    bool m_on = false;
    engine::Vec2 m_pointer;
    std::optional<Target> m_target;
    uint64_t m_version = 0;
    bool m_recording = false;
    std::string m_added;  // the line a key added last
};

}  // namespace desktop
