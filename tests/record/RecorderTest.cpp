// Recordings as a browser would play them: decoded with libwebp's animation decoder,
// they have the frames that were shown, at their times, in their colours, scaled down
// and limited to the frame rate, with unchanged frames merged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/desktop/record/Recorder.h"
#include "tests/support/WebpAnimation.h"

namespace {

namespace fs = std::filesystem;
using record::Recorder;
using record::RecordOptions;

using Rgb = WebpRgb;

struct DecodedFrame {
    int endMs;  // when the frame stops being shown
    Rgb centre;
};

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<DecodedFrame> frames;
};

// Reduces each frame to its end time and its centre pixel, which is enough to tell the plain
// colours of these tests apart.
Decoded Decode(const fs::path& file) {
    const WebpAnimation animation = DecodeWebpAnimation(file);
    Decoded decoded{animation.width, animation.height, {}};
    for (const WebpAnimation::Frame& frame : animation.frames)
        decoded.frames.push_back(
            {frame.endMs, animation.Pixel(frame, animation.width / 2, animation.height / 2)});
    return decoded;
}

::testing::AssertionResult Near(Rgb actual, Rgb expected) {
    // Scaling and encoding may shift a colour slightly, so each channel may be off by up to 6; the
    // test colours lie much further apart.
    if (std::abs(actual.r - expected.r) <= 6 && std::abs(actual.g - expected.g) <= 6 &&
        std::abs(actual.b - expected.b) <= 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour " << actual.r << "," << actual.g << "," << actual.b << ", expected "
           << expected.r << "," << expected.g << "," << expected.b;
}

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest() { fs::create_directories(m_folder); }
    ~RecorderTest() override { fs::remove_all(m_folder); }

    // The frame all in one colour, with a small mark in a corner.
    const image::Image& Paint(Rgb colour) {
        // Each call repaints the same m_frame and returns a reference to it. AddFrame must
        // therefore have taken the pixels before it returns, or earlier frames would show a later
        // colour.
        cairo_t* cr = cairo_create(m_frame.Surface());
        cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The mark ends at 70 x 40, well away from the centre at 270 x 480 that Decode reads.
        cairo_rectangle(cr, 10, 10, 60, 30);
        cairo_fill(cr);
        cairo_destroy(cr);
        return m_frame;
    }

    // Returns void because ASSERT_TRUE leaves the function it stands in by a plain return.
    void Finish(Recorder& recorder, double stop) {
        std::string error;
        ASSERT_TRUE(recorder.Finish(stop, error)) << error;
        const record::RecordStats stats = recorder.Stats();
        // Every kept frame is accounted for once.
        EXPECT_EQ(stats.framesKept, stats.framesDropped + stats.framesMerged + stats.framesEncoded);
    }

    // The process id keeps test processes running at the same time out of each other's folder,
    // which the destructor deletes.
    const fs::path m_folder =
        fs::temp_directory_path() / ("tolvex-record-" + std::to_string(::getpid()));
    const fs::path m_file = m_folder / "flow.webp";
    image::Image m_frame{540, 960};
};

constexpr Rgb kRed{200, 30, 30}, kGreen{30, 160, 60}, kBlue{20, 40, 220};

TEST_F(RecorderTest, FramesAtTheirTimesScaledDown) {
    Recorder recorder(m_file);
    // Times are in seconds and may start anywhere; the first frame's time becomes zero in the
    // file.
    recorder.AddFrame(Paint(kRed), 100.0);
    recorder.AddFrame(Paint(kGreen), 100.5);
    recorder.AddFrame(Paint(kBlue), 101.2);
    Finish(recorder, 102.0);

    const Decoded decoded = Decode(m_file);
    // With the default options 540 x 960 shrinks to two thirds each way, keeping its shape.
    EXPECT_EQ(decoded.width, 360);
    EXPECT_EQ(decoded.height, 640);
    ASSERT_EQ(decoded.frames.size(), 3u);
    // A frame ends where the next begins: 100.5 - 100.0 is 500 ms, 101.2 gives 1200, and the stop
    // time 102.0 ends the last at 2000.
    const int ends[] = {500, 1200, 2000};
    const Rgb colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(decoded.frames[i].endMs, ends[i]) << i;
        EXPECT_TRUE(Near(decoded.frames[i].centre, colours[i])) << i;
    }
    EXPECT_EQ(recorder.Stats().framesEncoded, 3);
}

TEST_F(RecorderTest, LimitsTheRateToTheLastFrameOfEachSlot) {
    RecordOptions options;
    // Five frames a second make slots of 200 ms, each of which receives 12 of the 60 frames.
    options.maxFramesPerSecond = 5;
    options.maxWidth = 100;
    options.queueFrames = 100;  // nothing dropped here, however slow the machine
    Recorder recorder(m_file, options);
    // 60 frames a second for one second: the grey of each frame grows with its number.
    for (int i = 0; i < 60; ++i) recorder.AddFrame(Paint({i * 4, i * 4, i * 4}), i / 60.0);
    Finish(recorder, 1.0);

    const Decoded decoded = Decode(m_file);
    EXPECT_EQ(decoded.width, 100);
    // 960 * 100 / 540 is 177.8, rounded to 178.
    EXPECT_EQ(decoded.height, 178);
    ASSERT_EQ(decoded.frames.size(), 5u);
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(decoded.frames[slot].endMs, 200 * (slot + 1)) << slot;
        // Slot 0 ends with frame 11, grey 44, and slot 4 with frame 59, grey 236. Keeping the
        // first frame of each slot would give 0 and 192 instead.
        const int last = 4 * (12 * slot + 11);  // frame 12 * slot + 11 ends the slot
        EXPECT_TRUE(Near(decoded.frames[slot].centre, {last, last, last})) << slot;
    }
    EXPECT_EQ(recorder.Stats().framesGiven, 60);
    EXPECT_EQ(recorder.Stats().framesKept, 5);
}

TEST_F(RecorderTest, MergesUnchangedFramesIntoTheirDuration) {
    Recorder recorder(m_file);
    recorder.AddFrame(Paint(kRed), 0);
    recorder.AddFrame(Paint(kRed), 0.3);
    recorder.AddFrame(Paint(kRed), 0.6);
    recorder.AddFrame(Paint(kGreen), 0.9);
    recorder.AddFrame(Paint(kGreen), 1.5);
    Finish(recorder, 1.5);  // the last frame lasts at least one slot

    const Decoded decoded = Decode(m_file);
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[0].endMs, 900);
    EXPECT_TRUE(Near(decoded.frames[0].centre, kRed));
    // The last frame comes at 1.5, which is also the stop time. It is merged into the green one
    // before it and still adds one slot, 100 ms at the default rate, so the end is 1600.
    EXPECT_EQ(decoded.frames[1].endMs, 1600);
    EXPECT_TRUE(Near(decoded.frames[1].centre, kGreen));
    // Two of the reds and the second green.
    EXPECT_EQ(recorder.Stats().framesMerged, 3);
}

TEST_F(RecorderTest, SmallFramesAreNotScaledUp) {
    // Narrower than the default width limit, so its size has to come through unchanged.
    const image::Image small(120, 90);
    Recorder recorder(m_file);
    recorder.AddFrame(small, 0);
    Finish(recorder, 1);
    const Decoded decoded = Decode(m_file);
    EXPECT_EQ(decoded.width, 120);
    EXPECT_EQ(decoded.height, 90);
    EXPECT_EQ(decoded.frames.size(), 1u);
}

TEST_F(RecorderTest, FailuresAreReported) {
    std::string error;
    {
        // The folder does not exist, but neither the constructor nor AddFrame reports that; the
        // error comes out of Finish.
        Recorder recorder(m_folder / "missing" / "flow.webp");
        recorder.AddFrame(Paint(kRed), 0);
        EXPECT_FALSE(recorder.Finish(1, error));
        EXPECT_NE(error.find("missing/flow.webp: "), std::string::npos) << error;
        // A failed Finish also ends the recording, so it cannot be tried again.
        EXPECT_FALSE(recorder.Finish(1, error));
        EXPECT_EQ(error, "the recording is already finished");
    }
    {
        Recorder recorder(m_file);
        EXPECT_FALSE(recorder.Finish(1, error));
        EXPECT_EQ(error, "no frame was recorded");
    }
    {
        // Dropped without Finish: no file, and the worker ends.
        Recorder recorder(m_file);
        recorder.AddFrame(Paint(kRed), 0);
        recorder.AddFrame(Paint(kGreen), 1);
    }
    EXPECT_FALSE(fs::exists(m_file));
    // An empty folder shows that no partial or temporary file stayed behind from any of the three
    // recorders.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 0);
}

}  // namespace
