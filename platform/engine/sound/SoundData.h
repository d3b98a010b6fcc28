#pragma once
// SoundData: one decoded sound: its real length, and its samples (16-bit interleaved)
// when they were decoded for an output device.
#include <cstdint>
#include <vector>

namespace engine {

struct SoundData {
    double fDuration = 0;
    int nRate = 0;
    int nChannels = 0;
    std::vector<int16_t> vtSamples;
};

}  // namespace engine
