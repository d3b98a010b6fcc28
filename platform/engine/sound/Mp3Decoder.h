#pragma once
// Mp3Decoder: reads an MP3 file with libmpg123: its exact length (after a full scan),
// and, when asked, all of its samples as 16-bit integers.
#include <filesystem>
#include <string>

#include "platform/engine/sound/SoundData.h"

namespace engine {

class Mp3Decoder {
public:
    // False with `error` set when the file cannot be opened or decoded.
    static bool Decode(const std::filesystem::path& file, bool withSamples, SoundData& out,
                       std::string& error);
};

}  // namespace engine
