#pragma once
// WebpEncoder: builds the animated WebP of a recording, one frame at a time: scales each
// frame to the canvas, merges a frame identical to the one before into its duration, and
// hands the rest to libwebp's animation encoder. Used by one thread at a time.
#include <cstdint>
#include <string>

#include "platform/desktop/record/RecordOptions.h"
#include "platform/image/Image.h"

struct WebPAnimEncoder;

namespace record {

class WebpEncoder {
public:
    // The canvas: frames are scaled to this size.
    WebpEncoder(int width, int height, const RecordOptions& options);
    ~WebpEncoder();
    WebpEncoder(const WebpEncoder&) = delete;
    WebpEncoder& operator=(const WebpEncoder&) = delete;

    enum class Added { kEncoded, kMerged, kFailed };
    // A frame shown from timestampMs on; timestamps must grow from one frame to the next.
    Added Add(const image::Image& frame, int64_t timestampMs);
    // The whole file, the last frame shown until endMs; false with error on failure.
    bool Assemble(int64_t endMs, std::string& webp, std::string& error);
    // Why the last Add or Assemble failed.
    const std::string& Error() const { return m_error; }

private:
    void Scale(const image::Image& frame);

    int m_width;
    int m_height;
    bool m_lossless;
    float m_quality;
    WebPAnimEncoder* m_encoder;
    image::Image m_canvas;    // the frame being added
    image::Image m_previous;  // the last frame added, for merging
    bool m_hasPrevious = false;
    std::string m_error;
};

}  // namespace record
