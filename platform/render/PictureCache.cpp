/*
 * Turns image names and textures into decoded pictures, keeping the outcome of each decode on the
 * texture so that later calls for it read no file.
 */
#include "platform/render/PictureCache.h"

#include <memory>

#include "platform/engine/resources/Texture.h"
#include "platform/engine/resources/TextureCache.h"
#include "platform/log/PlatformLog.h"

namespace render {

namespace {

// Kept as the texture's renderer data; a failed decode is remembered as no picture.
struct Decoded {
    std::unique_ptr<Picture> picture;
};

}  // namespace

Picture* PictureCache::Get(const std::string& name) {
    return name.empty() ? nullptr : Get(m_textures.AddImage(name));
}

Picture* PictureCache::Get(engine::Texture* texture) {
    if (!texture) return nullptr;
    // A record without a picture means an earlier decode failed: null comes back with no second
    // read or log line.
    if (auto* known = static_cast<Decoded*>(texture->GetRendererData().get()))
        return known->picture.get();
    auto decoded = std::make_shared<Decoded>();
    std::string file = texture->GetFile().string();
    // Cairo reports failure through the surface's status, not by returning null, so even a failed
    // surface must be destroyed.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // The picture now owns the surface and destroys it in its destructor.
        decoded->picture = std::make_unique<Picture>(surface);
    } else {
        PlatformLog("render: cannot decode %s: %s", file.c_str(),
                    cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
    }
    texture->SetRendererData(decoded);
    return decoded->picture.get();
}

}  // namespace render
