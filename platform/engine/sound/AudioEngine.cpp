/*
 * Plays sounds by counting frame time against their decoded length, with a device as an optional
 * listener. Play2d obtains the data through Load, which opens the device on first need and caches
 * decoded files, then registers a voice under a new id and starts it on the device if there is
 * one. Update ages the voices, removes the finished ones from both places and then runs their
 * callbacks. Stop and StopAll drop voices without calling back.
 */
#include "platform/engine/sound/AudioEngine.h"

#include <vector>

#include "platform/engine/resources/AssetPaths.h"
#include "platform/engine/sound/Mp3Decoder.h"
#include "platform/engine/sound/SdlAudioOutput.h"
#include "platform/log/PlatformLog.h"

namespace engine {

AudioEngine::AudioEngine(const AssetPaths& paths, Output output)
    : m_paths(paths), m_output(output) {}

AudioEngine::~AudioEngine() = default;

std::shared_ptr<const SoundData> AudioEngine::Load(const std::string& file) {
    if (auto it = m_mapCache.find(file); it != m_mapCache.end()) return it->second;
    // The device comes before decoding: its presence decides whether samples are read at all, and
    // its rate is what Convert resamples to. One attempt is made, so a failure leaves the engine
    // silent for good.
    if (m_output == Output::kDeviceIfAvailable && !m_bTriedDevice) {
        m_bTriedDevice = true;
        auto output = std::make_unique<SdlAudioOutput>();
        if (output->Open()) m_pOutput = std::move(output);
    }
    const auto path = m_paths.FullPathFor(file);
    // Failures are not cached, so a later call looks for the file again.
    if (path.empty()) {
        PlatformLog("sound not found: %s", file.c_str());
        return nullptr;
    }
    auto sound = std::make_shared<SoundData>();
    std::string error;
    if (!Mp3Decoder::Decode(path, m_pOutput != nullptr, *sound, error)) {
        PlatformLog("sound %s cannot be decoded: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    if (m_pOutput) sound->vtSamples = m_pOutput->Convert(*sound);
    m_mapCache[file] = sound;
    return sound;
}

int AudioEngine::Play2d(const std::string& file, bool loop, float volume) {
    auto sound = Load(file);
    if (!sound) return kInvalidAudioId;
    const int id = m_nNextId++;
    if (m_nNextId < 0) m_nNextId = 0;
    if (m_pOutput) {
        // The device shares the samples; the cache may drop them while this plays.
        auto samples = std::shared_ptr<const std::vector<int16_t>>(sound, &sound->vtSamples);
        m_pOutput->Start(id, std::move(samples), volume, loop);
    }
    m_mapVoices[id] = Voice{file, std::move(sound), 0, loop, false, {}};
    return id;
}

void AudioEngine::SetFinishCallback(int id, FinishCallback callback) {
    if (auto it = m_mapVoices.find(id); it != m_mapVoices.end())
        it->second.onFinish = std::move(callback);
}

void AudioEngine::Stop(int id) {
    if (m_mapVoices.erase(id) && m_pOutput) m_pOutput->Stop(id);
}

void AudioEngine::StopAll() {
    for (const auto& [id, voice] : m_mapVoices)
        if (m_pOutput) m_pOutput->Stop(id);
    m_mapVoices.clear();
}

void AudioEngine::PauseAll() {
    for (auto& [id, voice] : m_mapVoices) {
        voice.bPaused = true;
        if (m_pOutput) m_pOutput->SetPaused(id, true);
    }
}

void AudioEngine::ResumeAll() {
    for (auto& [id, voice] : m_mapVoices) {
        voice.bPaused = false;
        if (m_pOutput) m_pOutput->SetPaused(id, false);
    }
}

void AudioEngine::UncacheAll() {
    m_mapCache.clear();
}

double AudioEngine::GetDuration(const std::string& file) {
    auto sound = Load(file);
    return sound ? sound->fDuration : -1.0;
}

void AudioEngine::Update(double dt) {
    std::vector<std::pair<int, Voice>> finished;
    for (auto it = m_mapVoices.begin(); it != m_mapVoices.end();) {
        Voice& voice = it->second;
        if (!voice.bPaused) voice.fElapsed += dt;
        // A loop never ends here. Otherwise a sound of 1.0 s at frames of 0.4 s reaches 0.4, 0.8,
        // then 1.2 and finishes in the third frame.
        if (voice.bLoop || voice.fElapsed < voice.pSound->fDuration) {
            ++it;
            continue;
        }
        if (m_pOutput) m_pOutput->Stop(it->first);
        // Moved out before the erase, so the file name and callback outlive the map entry, and
        // IsPlaying is already false when the callback runs.
        finished.emplace_back(it->first, std::move(voice));
        it = m_mapVoices.erase(it);
    }
    // Callbacks after the sweep: they may play, stop or release sounds.
    for (auto& [id, voice] : finished)
        if (voice.onFinish) voice.onFinish(id, voice.strFile);
}

}  // namespace engine
