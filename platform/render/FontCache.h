#pragma once
// Resolves font names (fontconfig patterns such as "NanumBarunGothic:bold") to cairo font
// faces once each, so a frame does not query fontconfig for every text.
#include <cairo.h>

#include <map>
#include <string>

namespace render {

class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The face that fontconfig matches best; an empty name means the default Hangul font.
    // Never null: fontconfig always has a best match.
    cairo_font_face_t* Face(const std::string& name);

    // The font used when a node names none; it has Hangul glyphs.
    static constexpr const char* kDefaultFont = "NanumBarunGothic";

private:
    std::map<std::string, cairo_font_face_t*> m_faces;
};

}  // namespace render
