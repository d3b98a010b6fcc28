#pragma once
// Texture: one PNG picture known to the texture cache: its name, the file it came from
// and its size in pixels. The renderer decodes the pixels itself and may keep its
// decoded form here, so each picture is decoded once.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Texture {
public:
    Texture(std::string name, std::filesystem::path file, int width, int height)
        : m_strName(std::move(name)), m_file(std::move(file)), m_nWidth(width), m_nHeight(height) {}

    const std::string& GetName() const { return m_strName; }
    const std::filesystem::path& GetFile() const { return m_file; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    const std::shared_ptr<void>& GetRendererData() const { return m_pRendererData; }
    void SetRendererData(std::shared_ptr<void> data) { m_pRendererData = std::move(data); }

private:
    std::string m_strName;
    std::filesystem::path m_file;
    int m_nWidth;
    int m_nHeight;
    std::shared_ptr<void> m_pRendererData;
};

}  // namespace engine
