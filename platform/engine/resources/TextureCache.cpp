/*
 * Turns an asset name into a Texture by reading just the first 24 bytes of the file, enough to
 * learn the picture's size. AddImage tries the loaded textures, then the remembered misses, and
 * only then the disk. The map owns each Texture through a unique_ptr, so returned pointers stay
 * good while more are added and die with RemoveAll.
 */
#include "platform/engine/resources/TextureCache.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "platform/engine/resources/AssetPaths.h"
#include "platform/log/PlatformLog.h"

namespace engine {

namespace {

// Shifting gives the same value on any host byte order: 00 00 01 00 reads as 256.
uint32_t ReadBigEndian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Reads the size from the PNG signature and its first chunk, which must be IHDR.
bool ReadPngSize(const std::filesystem::path& file, int& width, int& height) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::array<unsigned char, 24> head{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    if (std::memcmp(head.data(), kSignature, sizeof kSignature) != 0) return false;
    // The chunk's length stands at byte 8 and its type at 12; width and height follow at 16 and
    // 20.
    if (ReadBigEndian(&head[8]) != 13 || std::memcmp(&head[12], "IHDR", 4) != 0) return false;
    const uint32_t w = ReadBigEndian(&head[16]);
    const uint32_t h = ReadBigEndian(&head[20]);
    // The size is kept as int, so a value above 0x7fffffff would not fit.
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

Texture* TextureCache::AddImage(const std::string& name) {
    if (auto* known = GetTexture(name)) return known;
    // Misses count only for the path list they were found along, so a changed list empties them
    // before the lookup below.
    if (m_paths.GetSearchPaths() != m_missedAlong) {
        m_missing.clear();
        m_missedAlong = m_paths.GetSearchPaths();
    }
    if (m_missing.count(name)) return nullptr;
    const auto file = m_paths.FullPathFor(name);
    if (file.empty()) {
        PlatformLog("texture not found: %s", name.c_str());
        m_missing.insert(name);
        return nullptr;
    }
    int width = 0, height = 0;
    if (!ReadPngSize(file, width, height)) {
        PlatformLog("texture is not a PNG picture: %s", name.c_str());
        m_missing.insert(name);
        return nullptr;
    }
    auto& slot = m_mapTextures[name];
    slot = std::make_unique<Texture>(name, file, width, height);
    return slot.get();
}

Texture* TextureCache::GetTexture(const std::string& name) const {
    auto it = m_mapTextures.find(name);
    return it == m_mapTextures.end() ? nullptr : it->second.get();
}

}  // namespace engine
