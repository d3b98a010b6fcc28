#pragma once
// SdlAudioOutput: mixes the playing voices into an SDL audio device. Open fails where
// no device exists; the audio engine then stays silent. The device callback runs on
// SDL's audio thread; every change to the voices happens under the device lock.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/sound/SoundData.h"

namespace engine {

class SdlAudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    bool Open();
    int GetRate() const { return m_nRate; }
    // Converts decoded samples to the device's format (stereo at the device rate).
    std::vector<int16_t> Convert(const SoundData& sound) const;

    void Start(int id, std::shared_ptr<const std::vector<int16_t>> samples, float volume,
               bool loop);
    void Stop(int id);
    void SetPaused(int id, bool paused);

private:
    struct Voice {
        std::shared_ptr<const std::vector<int16_t>> pSamples;
        size_t nPosition = 0;
        float fVolume = 1;
        bool bLoop = false;
        bool bPaused = false;
    };
    static void Callback(void* self, uint8_t* stream, int length);
    void Mix(int16_t* out, size_t count);

    uint32_t m_nDevice = 0;
    int m_nRate = 0;
    std::map<int, Voice> m_mapVoices;
};

}  // namespace engine
