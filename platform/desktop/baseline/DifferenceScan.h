#pragma once
// DifferenceScan: walks two pictures of one size and judges every pixel that is not
// byte-for-byte the same and not masked. Rows that are identical are skipped with one
// memcmp, so an unchanged screen costs little more than reading it.
//
// Colours are cairo's premultiplied ones taken as they stand, which is the picture
// over black: the frame the screen is drawn into is black, so that is what a person
// sees where something is transparent.
//
// A pixel differs when its YIQ-weighted colour distance is above the threshold and the
// change is not anti-aliasing. Anti-aliasing is a pixel on an edge (in one of the two
// pictures it has both a darker and a brighter neighbour) whose change is under
// kAntiAliasShare of the colour range of its 3x3 neighbourhood in both pictures: an
// edge re-drawn at a sub-pixel offset changes each pixel's coverage by that offset,
// while a shift by a whole pixel changes some pixel of every edge it moves by at least
// half the contrast across it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/desktop/baseline/MaskArea.h"

namespace baseline {

// Share of the local colour range below which a change on an edge is anti-aliasing.
inline constexpr double kAntiAliasShare = 0.4;

// The rows of one ARGB32 image surface.
struct PixelRows {
    explicit PixelRows(cairo_surface_t* surface);

    const uint32_t* Row(int y) const {
        return reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    }
    uint32_t At(int x, int y) const { return Row(y)[x]; }

    const unsigned char* data;
    int stride;
    int width;
    int height;
};

enum class PixelVerdict { kSame, kAntiAliased, kChanged };

class DifferenceScan {
public:
    // Both pictures must have the same size.
    DifferenceScan(cairo_surface_t* actual, cairo_surface_t* expected,
                   const CompareOptions& options);

    const MaskArea& Masks() const { return m_masks; }

    // Calls visit(x, y, verdict) for each unmasked pixel that is not the same.
    template <class Visit>
    void ForEachDifference(Visit&& visit) const {
        const size_t bytes = static_cast<size_t>(m_actual.width) * sizeof(uint32_t);
        for (int y = 0; y < m_actual.height; ++y) {
            const uint32_t* a = m_actual.Row(y);
            const uint32_t* e = m_expected.Row(y);
            if (std::memcmp(a, e, bytes) == 0) continue;
            for (int x = 0; x < m_actual.width; ++x) {
                if (a[x] == e[x] || m_masks.Covers(x, y)) continue;
                const PixelVerdict verdict = Judge(x, y);
                if (verdict != PixelVerdict::kSame) visit(x, y, verdict);
            }
        }
    }

private:
    PixelVerdict Judge(int x, int y) const;
    bool IsAntiAliasing(int x, int y) const;

    PixelRows m_actual;
    PixelRows m_expected;
    MaskArea m_masks;
    double m_maxDistance;  // squared YIQ distance up to which pixels look the same
};

}  // namespace baseline
