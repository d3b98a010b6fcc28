#include "platform/render/FontCache.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

namespace render {

FontCache::~FontCache() {
    for (auto& [name, face] : m_faces) cairo_font_face_destroy(face);
}

cairo_font_face_t* FontCache::Face(const std::string& name) {
    const std::string& key = name.empty() ? std::string(kDefaultFont) : name;
    if (auto it = m_faces.find(key); it != m_faces.end()) return it->second;

    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(key.c_str()));
    if (!pattern) pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kDefaultFont));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    // cairo keeps its own reference to the matched pattern.
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    if (match) FcPatternDestroy(match);
    m_faces.emplace(key, face);
    return face;
}

}  // namespace render

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEX_RENDER_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TOLVEX_RENDER_LSAN)
// Sanitizer builds only: fontconfig loses a few bytes while it parses the system's font
// configuration, once per process, inside the library; keep that out of our leak reports.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
