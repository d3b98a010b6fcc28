#pragma once
// Decoded pictures for drawing. The engine's texture cache finds and remembers the PNG
// files; this decodes each one once into a cairo surface kept with the texture.
#include <cairo.h>

#include <string>

namespace engine {
class Texture;
class TextureCache;
}  // namespace engine

namespace render {

class PictureCache {
public:
    explicit PictureCache(engine::TextureCache& textures) : m_textures(textures) {}

    // Null when there is no picture of that name or it cannot be decoded.
    cairo_surface_t* Get(const std::string& name);
    cairo_surface_t* Get(engine::Texture* texture);

private:
    engine::TextureCache& m_textures;
};

}  // namespace render
