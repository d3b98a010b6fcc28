// The sound output of a build without SDL2: no device ever opens, so the audio engine
// keeps to its silent path and never hands this output a sound.
#include "platform/engine/sound/SdlAudioOutput.h"

namespace engine {

SdlAudioOutput::~SdlAudioOutput() = default;

bool SdlAudioOutput::Open() {
    return false;
}

std::vector<int16_t> SdlAudioOutput::Convert(const SoundData&) const {
    return {};
}

void SdlAudioOutput::Start(int, std::shared_ptr<const std::vector<int16_t>>, float, bool) {}

void SdlAudioOutput::Stop(int) {}

void SdlAudioOutput::SetPaused(int, bool) {}

}  // namespace engine
