#pragma once
// AudioEngine: plays sound files (MP3) found through the asset search path. Timing runs
// on the engine's clock: a sound finishes when the frames stepped while it played add
// up to its real length, read from the file; its finish callback then runs on the UI
// thread, in that frame. Where an audio device opens the sound is also heard; where none
// exists everything behaves the same, silently. UI thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/sound/SoundData.h"

namespace engine {

class AssetPaths;
class SdlAudioOutput;

class AudioEngine {
public:
    static constexpr int kInvalidAudioId = -1;
    enum class Output { kDeviceIfAvailable, kSilent };
    using FinishCallback = std::function<void(int id, const std::string& file)>;

    AudioEngine(const AssetPaths& paths, Output output);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // The id of the new sound, or kInvalidAudioId when the file is missing or unreadable.
    int Play2d(const std::string& file, bool loop = false, float volume = 1.0f);
    void SetFinishCallback(int id, FinishCallback callback);
    void Stop(int id);
    void StopAll();
    void PauseAll();
    void ResumeAll();
    // Drops the cached sound data; playing sounds keep theirs until they end.
    void UncacheAll();

    bool IsPlaying(int id) const { return m_mapVoices.count(id) != 0; }
    // Real length of a file in seconds, or a negative value when it cannot be read.
    double GetDuration(const std::string& file);
    bool HasDevice() const { return m_pOutput != nullptr; }

    // Advances the sounds by one frame.
    void Update(double dt);

private:
    struct Voice {
        std::string strFile;
        std::shared_ptr<const SoundData> pSound;
        double fElapsed = 0;
        bool bLoop = false;
        bool bPaused = false;
        FinishCallback onFinish;
    };
    std::shared_ptr<const SoundData> Load(const std::string& file);

    const AssetPaths& m_paths;
    Output m_output;
    bool m_bTriedDevice = false;
    std::unique_ptr<SdlAudioOutput> m_pOutput;
    std::map<std::string, std::shared_ptr<const SoundData>> m_mapCache;
    std::map<int, Voice> m_mapVoices;
    int m_nNextId = 0;
};

}  // namespace engine
