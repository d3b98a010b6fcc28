#pragma once
// TextureCache: PNG pictures by asset name, found through the asset search path and
// kept until RemoveAll. A missing or non-PNG file is logged and gives null. UI thread.
#include <map>
#include <memory>
#include <string>

#include "platform/engine/resources/Texture.h"

namespace engine {

class AssetPaths;

class TextureCache {
public:
    explicit TextureCache(const AssetPaths& paths) : m_paths(paths) {}

    Texture* AddImage(const std::string& name);
    Texture* GetTexture(const std::string& name) const;
    void RemoveAll() { m_mapTextures.clear(); }
    size_t Size() const { return m_mapTextures.size(); }

private:
    const AssetPaths& m_paths;
    std::map<std::string, std::unique_ptr<Texture>> m_mapTextures;
};

}  // namespace engine
