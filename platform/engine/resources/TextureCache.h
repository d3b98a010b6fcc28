#pragma once
// TextureCache: PNG pictures by asset name, found through the asset search path and
// kept until RemoveAll. A missing or non-PNG file is logged and gives null; a frame asks for
// its pictures every time it is drawn, so such a name is not looked for on disk (nor logged)
// again until the search path changes or RemoveAll. UI thread.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/resources/Texture.h"

namespace engine {

class AssetPaths;

class TextureCache {
public:
    explicit TextureCache(const AssetPaths& paths) : m_paths(paths) {}

    Texture* AddImage(const std::string& name);
    Texture* GetTexture(const std::string& name) const;
    void RemoveAll() {
        m_mapTextures.clear();
        m_missing.clear();
    }
    size_t Size() const { return m_mapTextures.size(); }

private:
    const AssetPaths& m_paths;
    std::map<std::string, std::unique_ptr<Texture>> m_mapTextures;
    // Names found wanting, and the search path they were looked for along.
    std::set<std::string> m_missing;
    std::vector<std::filesystem::path> m_missedAlong;
};

}  // namespace engine
