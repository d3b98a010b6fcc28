#include "platform/desktop/record/WebpEncoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <utility>

namespace record {

namespace {

bool SamePixels(cairo_surface_t* a, cairo_surface_t* b) {
    const size_t bytes =
        static_cast<size_t>(cairo_image_surface_get_stride(a)) * cairo_image_surface_get_height(a);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), bytes) ==
           0;
}

}  // namespace

WebpEncoder::WebpEncoder(int width, int height, const RecordOptions& options)
    : m_width(width),
      m_height(height),
      m_bLossless(options.lossless),
      m_fQuality(options.quality),
      m_canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      m_previous(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    WebPAnimEncoderOptions animation;
    WebPAnimEncoderOptionsInit(&animation);
    // Key frames only help a player that seeks; a page plays the animation from the start,
    // and a key frame of the whole screen costs as much as many small changes.
    animation.kmax = 0;
    m_pEncoder = WebPAnimEncoderNew(width, height, &animation);
    if (!m_pEncoder) m_strError = "cannot start the WebP encoder";
}

WebpEncoder::~WebpEncoder() {
    if (m_pEncoder) WebPAnimEncoderDelete(m_pEncoder);
    cairo_surface_destroy(m_canvas);
    cairo_surface_destroy(m_previous);
}

void WebpEncoder::Scale(const RawFrame& frame) {
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(frame.pixels.data()), CAIRO_FORMAT_ARGB32, frame.width,
        frame.height, frame.stride);
    cairo_t* cr = cairo_create(m_canvas);
    cairo_scale(cr, double(m_width) / frame.width, double(m_height) / frame.height);
    cairo_set_source_surface(cr, source, 0, 0);
    // A filter that averages what it shrinks keeps thin strokes of text visible.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(m_canvas);
}

WebpEncoder::Added WebpEncoder::Add(const RawFrame& frame) {
    if (!m_pEncoder) return Added::kFailed;
    Scale(frame);
    if (m_bHasPrevious && SamePixels(m_canvas, m_previous)) return Added::kMerged;

    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        m_strError = "libwebp does not match its headers";
        return Added::kFailed;
    }
    config.lossless = m_bLossless;
    config.quality = m_fQuality;
    config.method = m_bLossless ? 1 : 4;  // fast enough to keep up at ten frames a second
    picture.width = m_width;
    picture.height = m_height;
    picture.use_argb = 1;
    // cairo's ARGB32 lies in memory as B, G, R, A on a little-endian machine; premultiplied
    // colours without alpha are the screen over its black background.
    const bool added =
        WebPPictureImportBGRX(&picture, cairo_image_surface_get_data(m_canvas),
                              cairo_image_surface_get_stride(m_canvas)) &&
        WebPAnimEncoderAdd(m_pEncoder, &picture, static_cast<int>(frame.timestampMs), &config);
    WebPPictureFree(&picture);
    if (!added) {
        m_strError = std::string("WebP encoding failed: ") + WebPAnimEncoderGetError(m_pEncoder);
        return Added::kFailed;
    }
    std::swap(m_canvas, m_previous);
    m_bHasPrevious = true;
    return Added::kEncoded;
}

bool WebpEncoder::Assemble(int64_t endMs, std::string& webp, std::string& error) {
    if (!m_pEncoder) {
        error = m_strError;
        return false;
    }
    WebPData data;
    WebPDataInit(&data);
    const bool assembled =
        WebPAnimEncoderAdd(m_pEncoder, nullptr, static_cast<int>(endMs), nullptr) &&
        WebPAnimEncoderAssemble(m_pEncoder, &data);
    if (assembled)
        webp.assign(reinterpret_cast<const char*>(data.bytes), data.size);
    else
        error = std::string("WebP encoding failed: ") + WebPAnimEncoderGetError(m_pEncoder);
    WebPDataClear(&data);
    return assembled;
}

}  // namespace record
