#pragma once
// One frame on its way from the screen to the encoder: a copy of the ARGB32 pixels as
// shown and its place in the recording.
#include <cstdint>
#include <vector>

namespace record {

struct RawFrame {
    std::vector<unsigned char> pixels;  // height rows of stride bytes, premultiplied ARGB32
    int width = 0;
    int height = 0;
    int stride = 0;
    int64_t timestampMs = 0;  // from the start of the recording
};

}  // namespace record
