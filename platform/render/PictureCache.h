#pragma once
// Decoded pictures for drawing. The engine's texture cache finds and remembers the PNG
// files; this decodes each one once into a Picture kept with the texture, which keeps its
// scaled copies too.
#include <string>

#include "platform/render/Picture.h"

namespace engine {
class Texture;
class TextureCache;
}  // namespace engine

namespace render {

class PictureCache {
public:
    explicit PictureCache(engine::TextureCache& textures) : m_textures(textures) {}

    // Null when there is no picture of that name or it cannot be decoded.
    Picture* Get(const std::string& name);
    Picture* Get(engine::Texture* texture);

private:
    engine::TextureCache& m_textures;
};

}  // namespace render
