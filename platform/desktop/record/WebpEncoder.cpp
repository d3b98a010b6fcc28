#include "platform/desktop/record/WebpEncoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <utility>

namespace record {

WebpEncoder::WebpEncoder(int width, int height, const RecordOptions& options)
    : m_width(width),
      m_height(height),
      m_lossless(options.lossless),
      m_quality(options.quality),
      m_canvas(width, height),
      m_previous(width, height) {
    WebPAnimEncoderOptions animation;
    WebPAnimEncoderOptionsInit(&animation);
    // Key frames only help a player that seeks; a page plays the animation from the start,
    // and a key frame of the whole screen costs as much as many small changes.
    animation.kmax = 0;
    m_encoder = WebPAnimEncoderNew(width, height, &animation);
    if (!m_encoder) m_error = "cannot start the WebP encoder";
}

WebpEncoder::~WebpEncoder() {
    if (m_encoder) WebPAnimEncoderDelete(m_encoder);
}

void WebpEncoder::Scale(const image::Image& frame) {
    cairo_t* cr = cairo_create(m_canvas.Surface());
    cairo_scale(cr, double(m_width) / frame.Width(), double(m_height) / frame.Height());
    cairo_set_source_surface(cr, frame.Surface(), 0, 0);
    // A filter that averages what it shrinks keeps thin strokes of text visible.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m_canvas.Surface());
}

WebpEncoder::Added WebpEncoder::Add(const image::Image& frame, int64_t timestampMs) {
    if (!m_encoder) return Added::kFailed;
    Scale(frame);
    if (m_hasPrevious && image::SamePixels(m_canvas, m_previous)) return Added::kMerged;

    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        m_error = "libwebp does not match its headers";
        return Added::kFailed;
    }
    config.lossless = m_lossless;
    config.quality = m_quality;
    config.method = m_lossless ? 1 : 4;  // fast enough to keep up at ten frames a second
    picture.width = m_width;
    picture.height = m_height;
    picture.use_argb = 1;
    // cairo's ARGB32 lies in memory as B, G, R, A on a little-endian machine; premultiplied
    // colours without alpha are the screen over its black background.
    const bool added =
        WebPPictureImportBGRX(&picture, cairo_image_surface_get_data(m_canvas.Surface()),
                              cairo_image_surface_get_stride(m_canvas.Surface())) &&
        WebPAnimEncoderAdd(m_encoder, &picture, static_cast<int>(timestampMs), &config);
    WebPPictureFree(&picture);
    if (!added) {
        m_error = std::string("WebP encoding failed: ") + WebPAnimEncoderGetError(m_encoder);
        return Added::kFailed;
    }
    std::swap(m_canvas, m_previous);
    m_hasPrevious = true;
    return Added::kEncoded;
}

bool WebpEncoder::Assemble(int64_t endMs, std::string& webp, std::string& error) {
    if (!m_encoder) {
        error = m_error;
        return false;
    }
    WebPData data;
    WebPDataInit(&data);
    const bool assembled =
        WebPAnimEncoderAdd(m_encoder, nullptr, static_cast<int>(endMs), nullptr) &&
        WebPAnimEncoderAssemble(m_encoder, &data);
    if (assembled)
        webp.assign(reinterpret_cast<const char*>(data.bytes), data.size);
    else
        error = std::string("WebP encoding failed: ") + WebPAnimEncoderGetError(m_encoder);
    WebPDataClear(&data);
    return assembled;
}

}  // namespace record
