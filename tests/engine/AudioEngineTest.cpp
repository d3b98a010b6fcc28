/*
 * Plays a generated one-second tone and checks when its finish callback arrives, measured in
 * engine time. SetUp encodes the tone into a temporary folder and adds that folder to the engine's
 * asset search paths, so the tests name the sound by its relative path. Tests on the fixture's
 * silent engine move time with frames; the last test builds its own audio engine with a device and
 * feeds it time through Update.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/sound/AudioEngine.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/LogCapture.h"

using namespace engine;

namespace {

// Encodes one second of a quiet tone into Sounds/tone.mp3 with the MP3 encoder the
// asset tools use.
class AudioEngineTest : public EngineFixture {
protected:
    void SetUp() override {
        const auto sounds = m_folder.Path() / "Sounds";
        std::filesystem::create_directories(sounds);
        const auto raw = m_folder.Path() / "tone.raw";
        {
            // The block ends the stream's life, which writes out its buffer before the encoder
            // opens the file.
            std::ofstream out(raw, std::ios::binary);
            // 22050 samples at 22.05 kHz are one second; 25 high and 25 low samples per period
            // give 22050 / 50 = 441 Hz.
            for (int i = 0; i < 22050; ++i) {
                const int16_t sample = static_cast<int16_t>((i % 50 < 25) ? 500 : -500);
                out.write(reinterpret_cast<const char*>(&sample), sizeof sample);
            }
        }
        const std::string command =
            "lame --quiet -r -s 22.05 --bitwidth 16 --signed --little-endian -m m '" +
            raw.string() + "' '" + (sounds / "tone.mp3").string() + "' 2>/dev/null";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the tone.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        m_engine.GetAssetPaths().AddSearchPath(m_folder.Path());
    }

    AudioEngine& Audio() { return m_engine.GetAudioEngine(); }

    TempFolder m_folder;
};

TEST_F(AudioEngineTest, FinishCallbackArrivesAfterTheSoundsRealLengthOnTheEngineClock) {
    const double length = Audio().GetDuration("Sounds/tone.mp3");
    // One second of samples; the decoder may add up to a few frames of encoder padding.
    ASSERT_GE(length, 1.0 - 1e-3);
    ASSERT_LE(length, 1.1);
    const int id = Audio().Play2d("Sounds/tone.mp3", false, 1.0f);
    ASSERT_NE(id, AudioEngine::kInvalidAudioId);
    std::vector<int> finished;
    double finishedAt = -1;
    Audio().SetFinishCallback(id, [&](int which, const std::string& file) {
        finished.push_back(which);
        finishedAt = m_engine.GetTotalTime();
        EXPECT_EQ(file, "Sounds/tone.mp3");
    });
    // The loop gives up after 5 s of engine time, so a callback that never comes fails the next
    // check instead of hanging the test.
    const double start = m_engine.GetTotalTime();
    while (finished.empty() && m_engine.GetTotalTime() - start < 5) m_engine.Step(1.0f / 60);
    ASSERT_EQ(finished, (std::vector<int>{id}));
    EXPECT_GE(finishedAt - start, length - 1e-6);
    // The callback comes with a step, so it may be up to one frame of 1/60 s late.
    EXPECT_LT(finishedAt - start, length + 1.0 / 60 + 1e-6);
    EXPECT_FALSE(Audio().IsPlaying(id));
}

TEST_F(AudioEngineTest, PausedAndStoppedLoopsHoldTheSoundClock) {
    const int id = Audio().Play2d("Sounds/tone.mp3");
    int finished = 0;
    Audio().SetFinishCallback(id, [&](int, const std::string&) { ++finished; });
    // These 30 frames play 0.5 s. The 240 that follow would add 4 s if they counted; the last 40
    // add 0.67 s, which makes 1.17 s and passes the tone's length of at most 1.1 s.
    Frames(30);
    Audio().PauseAll();
    Frames(120);
    m_engine.StopLoop();
    Frames(120);
    m_engine.StartLoop();
    EXPECT_EQ(finished, 0);
    Audio().ResumeAll();
    Frames(40);
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioEngineTest, StoppedSoundNeverFinishesAndReleasingTheCacheKeepsPlayingSounds) {
    const int stopped = Audio().Play2d("Sounds/tone.mp3");
    const int kept = Audio().Play2d("Sounds/tone.mp3");
    EXPECT_NE(stopped, kept);
    int calls = 0;
    // Adding 100 here and 1 below lets one sum tell the sounds apart: 1 means that just the kept
    // one finished, and once.
    Audio().SetFinishCallback(stopped, [&](int, const std::string&) { calls += 100; });
    Audio().SetFinishCallback(kept, [&](int, const std::string&) {
        ++calls;
        // A finish callback may start the next sound.
        EXPECT_NE(Audio().Play2d("Sounds/tone.mp3"), AudioEngine::kInvalidAudioId);
    });
    Audio().Stop(stopped);
    Audio().UncacheAll();
    Frames(70);
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioEngineTest, MissingOrBrokenFileGivesTheInvalidId) {
    std::ofstream(m_folder.Path() / "Sounds" / "broken.mp3") << "not a sound at all";
    LogCapture log;
    EXPECT_EQ(Audio().Play2d("Sounds/none.mp3"), AudioEngine::kInvalidAudioId);
    EXPECT_EQ(Audio().Play2d("Sounds/broken.mp3"), AudioEngine::kInvalidAudioId);
    // One line for each of the two refused files.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(AudioEngineTest, AudibleOutputKeepsTheSameTiming) {
    if (!TOLVEX_AUDIO_OUTPUT) GTEST_SKIP() << "built without sound output";
    // SDL's dummy driver stands in for a sound card; the mixer thread runs for real.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioEngine audible(m_engine.GetAssetPaths(), AudioEngine::Output::kDeviceIfAvailable);
    const int id = audible.Play2d("Sounds/tone.mp3");
    ::unsetenv("SDL_AUDIODRIVER");
    // Checked after the variable is unset, since a failed ASSERT leaves the test at once and would
    // pass the setting on to later ones.
    ASSERT_NE(id, AudioEngine::kInvalidAudioId);
    EXPECT_TRUE(audible.HasDevice());
    bool finished = false;
    audible.SetFinishCallback(id, [&](int, const std::string&) { finished = true; });
    // 0.5 s before the pause and 0.6 s after it make 1.1 s, the longest the tone may be; the 5 s
    // in between must not count.
    audible.Update(0.5);
    audible.PauseAll();
    audible.Update(5.0);
    EXPECT_FALSE(finished);
    audible.ResumeAll();
    audible.Update(0.6);
    EXPECT_TRUE(finished);
}

}  // namespace
