#pragma once
// How a recording is made: its size, its frame rate and its compression.
#include <cstddef>

namespace record {

struct RecordOptions {
    // Wider frames are scaled down to this width, keeping their shape.
    int maxWidth = 360;
    // At most this many frames a second; what a frame of the screen showed last within
    // its tenth (at 10) is what the recording shows for it.
    double maxFramesPerSecond = 10;
    // Lossless keeps texts crisp, and screens of flat colour stay small that way.
    bool lossless = true;
    // Lossy: the picture quality, 0 to 100; lossless: the effort spent on size.
    float quality = 25;
    // Frames waiting for the encoder; past that new frames are dropped, never waited for,
    // unless waitWhenBehind.
    size_t queueFrames = 4;
    // The caller waits for room instead: on a virtual clock its time costs no wall time,
    // so waiting loses nothing and dropping would lose the animation.
    bool waitWhenBehind = false;
};

}  // namespace record
