#pragma once
// An animated WebP decoded as a browser plays it (libwebp's animation decoder, which
// composes every frame onto the canvas): the canvas's size and each frame whole, with the
// time it stops being shown. Link libwebpdemux.
#include <webp/demux.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FileText.h"

struct WebpRgb {
    int r, g, b;
};

struct WebpAnimation {
    struct Frame {
        int endMs;
        std::vector<uint8_t> rgba;
    };
    int width = 0;
    int height = 0;
    std::vector<Frame> frames;

    WebpRgb Pixel(const Frame& frame, int x, int y) const {
        const uint8_t* p = frame.rgba.data() + 4 * (static_cast<size_t>(y) * width + x);
        return {p[0], p[1], p[2]};
    }
};

// No frames when the file is missing or no animated WebP.
inline WebpAnimation DecodeWebpAnimation(const std::filesystem::path& file) {
    const std::string bytes = ReadFileTextIfPresent(file).value_or("");
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebpAnimation animation;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return animation;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    animation.width = static_cast<int>(info.canvas_width);
    animation.height = static_cast<int>(info.canvas_height);
    const size_t size = 4 * static_cast<size_t>(animation.width) * animation.height;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* rgba = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
        animation.frames.push_back({timestamp, std::vector<uint8_t>(rgba, rgba + size)});
    }
    WebPAnimDecoderDelete(decoder);
    return animation;
}
