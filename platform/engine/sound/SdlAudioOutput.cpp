/*
 * Turns the voices into one stereo 16-bit stream for an SDL device. Open must succeed first, as it
 * supplies the device and the rate that Convert resamples to. Start, Stop and SetPaused edit the
 * voice map under the device lock, while SDL's thread calls Callback, which clears the buffer and
 * lets Mix add the voices that are running.
 */
#include "platform/engine/sound/SdlAudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
constexpr int kChannels = 2;
}

SdlAudioOutput::~SdlAudioOutput() {
    if (m_nDevice == 0) return;
    // Closing ends the callbacks before the voice map is destroyed; the subsystem is then released
    // to match the init in Open.
    SDL_CloseAudioDevice(m_nDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::Open() {
    if (m_nDevice != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    // Just the rate may differ from the request, so Mix can count on 16-bit stereo, and have.freq
    // is the rate to keep.
    m_nDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (m_nDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_nRate = have.freq;
    SDL_PauseAudioDevice(m_nDevice, 0);
    return true;
}

std::vector<int16_t> SdlAudioOutput::Convert(const SoundData& sound) const {
    std::vector<int16_t> out;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(sound.nChannels),
                                                 sound.nRate, AUDIO_S16SYS, kChannels, m_nRate);
    if (!stream) return out;
    const auto bytes = static_cast<int>(sound.vtSamples.size() * sizeof(int16_t));
    // Flushing makes the stream give up the tail it holds back for resampling; without it the end
    // of the sound could be missing.
    if (SDL_AudioStreamPut(stream, sound.vtSamples.data(), bytes) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        out.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(int16_t));
        const int got =
            SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(int16_t)));
        out.resize(got > 0 ? static_cast<size_t>(got) / sizeof(int16_t) : 0);
    }
    SDL_FreeAudioStream(stream);
    return out;
}

void SdlAudioOutput::Start(int id, std::shared_ptr<const std::vector<int16_t>> samples,
                           float volume, bool loop) {
    SDL_LockAudioDevice(m_nDevice);
    m_mapVoices[id] = Voice{std::move(samples), 0, volume, loop, false};
    SDL_UnlockAudioDevice(m_nDevice);
}

void SdlAudioOutput::Stop(int id) {
    SDL_LockAudioDevice(m_nDevice);
    m_mapVoices.erase(id);
    SDL_UnlockAudioDevice(m_nDevice);
}

void SdlAudioOutput::SetPaused(int id, bool paused) {
    SDL_LockAudioDevice(m_nDevice);
    if (auto it = m_mapVoices.find(id); it != m_mapVoices.end()) it->second.bPaused = paused;
    SDL_UnlockAudioDevice(m_nDevice);
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int length) {
    std::memset(stream, 0, static_cast<size_t>(length));
    static_cast<SdlAudioOutput*>(self)->Mix(reinterpret_cast<int16_t*>(stream),
                                            static_cast<size_t>(length) / sizeof(int16_t));
}

void SdlAudioOutput::Mix(int16_t* out, size_t count) {
    for (auto& [id, voice] : m_mapVoices) {
        if (voice.bPaused || !voice.pSamples || voice.pSamples->empty()) continue;
        const auto& samples = *voice.pSamples;
        for (size_t i = 0; i < count; ++i) {
            if (voice.nPosition >= samples.size()) {
                // A voice that has ended stays in the map, silent, until Stop; a loop goes on from
                // its first sample within the same buffer.
                if (!voice.bLoop) break;
                voice.nPosition = 0;
            }
            // With 30000 in the buffer, a sample of 10000 at volume 0.5 makes 35000, which is cut
            // to 32767 instead of wrapping around.
            const float mixed = out[i] + samples[voice.nPosition++] * voice.fVolume;
            out[i] = static_cast<int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
        }
    }
}

}  // namespace engine
