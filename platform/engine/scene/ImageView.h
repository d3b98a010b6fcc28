#pragma once
// ImageView: a widget that shows one picture from the texture cache, by asset name.
// A node without a size takes the picture's size when the picture loads.
#include <string>

#include "platform/engine/scene/Widget.h"

namespace engine {

class Texture;

class ImageView : public Widget {
public:
    ImageView() = default;

    // Loads through the engine's texture cache; false (and the old picture kept) when
    // the file is missing or not a PNG picture.
    bool LoadTexture(const std::string& name);
    const std::string& GetTextureName() const { return m_strTexture; }
    // The loaded texture, or null.
    Texture* GetTexture() const;

protected:
    ImageView(const ImageView&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new ImageView(*this));
    }

private:
    std::string m_strTexture;
};

}  // namespace engine
