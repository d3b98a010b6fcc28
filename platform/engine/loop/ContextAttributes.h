#pragma once
// ContextAttributes: what the drawing surface is asked for (bits per channel, depth,
// stencil, multisampling).

namespace engine {

struct ContextAttributes {
    int nRedBits = 8;
    int nGreenBits = 8;
    int nBlueBits = 8;
    int nAlphaBits = 8;
    int nDepthBits = 24;
    int nStencilBits = 8;
    int nMultisamplingCount = 0;

    bool operator==(const ContextAttributes&) const = default;
};

}  // namespace engine
