/*
 * Checks how a picture name becomes a texture: it is looked up along the asset search path,
 * measured from the PNG header, kept in the cache and handed to image views. The pictures are bare
 * 33-byte heads written into two temporary folders, so the results rest on the header alone. The
 * second test covers names that give no texture, and how long such a failure is remembered.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/resources/Texture.h"
#include "platform/engine/scene/ImageView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/LogCapture.h"

using namespace engine;

namespace {

// The head of a PNG file: signature and IHDR chunk with the size.
void WritePngHead(const std::filesystem::path& file, unsigned width, unsigned height) {
    // An ofstream does not create folders, so a name such as MainScene/x.png needs its parent made
    // first.
    std::filesystem::create_directories(file.parent_path());
    // PNG stores sizes with the high byte first, so a width of 300 becomes 0, 0, 1, 44. The last
    // four bytes stand where the chunk's checksum belongs and are plain zeros, which suits a
    // reader that takes only the size.
    const unsigned char head[] = {0x89,
                                  'P',
                                  'N',
                                  'G',
                                  '\r',
                                  '\n',
                                  0x1a,
                                  '\n',
                                  0,
                                  0,
                                  0,
                                  13,
                                  'I',
                                  'H',
                                  'D',
                                  'R',
                                  static_cast<unsigned char>(width >> 24),
                                  static_cast<unsigned char>(width >> 16),
                                  static_cast<unsigned char>(width >> 8),
                                  static_cast<unsigned char>(width),
                                  static_cast<unsigned char>(height >> 24),
                                  static_cast<unsigned char>(height >> 16),
                                  static_cast<unsigned char>(height >> 8),
                                  static_cast<unsigned char>(height),
                                  8,
                                  6,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0};
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // when the function returns.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(head), sizeof head);
}

class TextureCacheTest : public EngineFixture {
protected:
    // Googletest builds a new fixture object for each test, so every test starts with two empty
    // folders.
    TempFolder m_first, m_second;
};

TEST_F(TextureCacheTest, PicturesAreFoundThroughTheSearchPathInOrderAndCached) {
    WritePngHead(m_second.Path() / "MainScene" / "tolvex_service_state_00.png", 300, 120);
    WritePngHead(m_first.Path() / "MainScene" / "tolvex_service_state_01.png", 10, 20);
    // Same name as in the first folder but another size, so the width tells which file was picked.
    WritePngHead(m_second.Path() / "MainScene" / "tolvex_service_state_01.png", 99, 99);
    m_engine.GetAssetPaths().SetSearchPaths({m_first.Path(), m_second.Path()});
    auto& cache = m_engine.GetTextureCache();
    Texture* stopped = cache.AddImage("MainScene/tolvex_service_state_00.png");
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->GetWidth(), 300);
    EXPECT_EQ(stopped->GetHeight(), 120);
    Texture* running = cache.AddImage("MainScene/tolvex_service_state_01.png");
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->GetWidth(), 10) << "the first search folder wins";
    // The same pointer comes back, and three requests leave two entries.
    EXPECT_EQ(cache.AddImage("MainScene/tolvex_service_state_00.png"), stopped);
    EXPECT_EQ(cache.Size(), 2u);

    auto* image = m_pScene->AddChild(std::make_unique<ImageView>());
    EXPECT_TRUE(image->LoadTexture("MainScene/tolvex_service_state_00.png"));
    EXPECT_EQ(image->GetContentSize(), (Size{300, 120}))
        << "a node without a size takes the picture's";
    EXPECT_TRUE(image->LoadTexture("MainScene/tolvex_service_state_01.png"));
    EXPECT_EQ(image->GetContentSize(), (Size{300, 120})) << "a sized node keeps its size";
    // The new picture is in place although the size stayed at 300 by 120 and did not become 10 by
    // 20.
    EXPECT_EQ(image->GetTexture(), running);
}

TEST_F(TextureCacheTest, MissingNonPngAndEscapingNamesGiveNullAndKeepThePicture) {
    // At 40 bytes this is longer than a real head from WritePngHead, so it is refused for its
    // signature and not for being short.
    std::ofstream(m_first.Path() / "fake.png") << "GIF89a plus some bytes to be long enough";
    WritePngHead(m_first.Path() / "ok.png", 4, 4);
    WritePngHead(m_second.Path() / "outside.png", 4, 4);
    m_engine.GetAssetPaths().SetSearchPaths({m_first.Path()});
    LogCapture log;
    auto& cache = m_engine.GetTextureCache();
    EXPECT_EQ(cache.AddImage("missing.png"), nullptr);
    EXPECT_EQ(cache.AddImage("fake.png"), nullptr);
    // Both temporary folders share a parent, so this path leads to a real, readable picture. Null
    // therefore means that leaving the search folder was refused, not that nothing was there.
    const std::string escape = "../" + m_second.Path().filename().string() + "/outside.png";
    EXPECT_EQ(cache.AddImage(escape), nullptr);
    EXPECT_EQ(log.Lines().size(), 3u);
    auto* image = m_pScene->AddChild(std::make_unique<ImageView>());
    ASSERT_TRUE(image->LoadTexture("ok.png"));
    // A failed load returns false and leaves the earlier picture and its name in place.
    EXPECT_FALSE(image->LoadTexture("missing.png"));
    EXPECT_EQ(image->GetTextureName(), "ok.png");

    // Asked for again (every frame that draws it): not looked for, nor logged, again.
    WritePngHead(m_first.Path() / "missing.png", 4, 4);
    // The file exists by now, so null shows that the failure itself is remembered. The log count
    // below also covers the LoadTexture call above, which asked for the same missing name.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(cache.AddImage("missing.png"), nullptr);
    EXPECT_EQ(log.Lines().size(), 3u);
    // Until the search path changes.
    m_engine.GetAssetPaths().SetSearchPaths({m_second.Path(), m_first.Path()});
    // Setting the search path drops remembered failures. The second folder has no such file, so
    // the lookup goes on to the first.
    EXPECT_NE(cache.AddImage("missing.png"), nullptr);
}

}  // namespace
