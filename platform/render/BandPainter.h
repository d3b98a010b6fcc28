#pragma once
// Draws one band of a frame from the frame's plan: colours, upright pictures and kept texts
// with pixman, which several threads may use at once on pictures of their own; the other
// steps with cairo, whose shared state (its colour images, counted without atomics) allows
// one thread at a time, so bands take turns for those.
#include <cairo.h>

#include "platform/image/Image.h"
#include "platform/render/FramePlan.h"
#include "platform/render/PixelRect.h"

namespace render {

// Draws the band's part of every step of `plan`, within `region` when given (a redraw's).
// A cairo step that puts its context in error ends the band: its status, and its node in
// `failed`.
cairo_status_t PaintBand(const FramePlan& plan, image::Image& frame, const PixelRect& band,
                         const cairo_region_t* region, const engine::Node*& failed);

// Copies `copy`, put at (left, top) of the target's device space, into the target where
// `region` says and within `within` (both in that space): rows copied as they are, without
// blending. False when either is not 32-bit pixels.
bool CopyRows(cairo_surface_t* target, cairo_surface_t* copy, int left, int top,
              const cairo_region_t* region, const cairo_region_t* within);

}  // namespace render
