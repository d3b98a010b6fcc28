// Recordings of the headless loop, decoded as a browser plays them: record ... stop-record
// writes the screen as shown (the overlay's toast included), scaled down, at increasing
// times; a recording still open when the script fails is written all the same; a place
// that cannot be written fails its line, and record and stop-record out of turn are
// script errors.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "tests/desktop/LayoutStage.h"
#include "tests/support/WebpAnimation.h"

namespace {

constexpr const char* kToast = "음성홍보시스템이 백그라운드로 동작중입니다.";

// The share of dark pixels where the toast shows (its box is near black), on a 360 x 640
// recording of a 540 x 960 screen.
double DarkShareWhereTheToastIs(const WebpAnimation& animation, const WebpAnimation::Frame& frame) {
    int dark = 0, all = 0;
    for (int y = 522; y < 542; ++y)
        for (int x = 80; x < 280; ++x, ++all) {
            const WebpRgb p = animation.Pixel(frame, x, y);
            dark += (p.r * 299 + p.g * 587 + p.b * 114) / 1000 < 90;
        }
    return double(dark) / all;
}

TEST(RecordingTest, ARecordingHasTheFramesAsShownWithTheToastAtIncreasingTimes) {
    LayoutStage stage;
    TempFolder folder;
    const std::string file = (folder.Path() / "login.webp").string();
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stage.events.Add({desktop::HostEvent::Kind::kToast, {kToast}});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        stage.events.Add({desktop::HostEvent::Kind::kToast, {"안녕"}});
    });
    const Outcome run = RunCaptured(stage, "record " + file +
                                               "\n"
                                               "type txt_input_user_id demo\n"
                                               "expect-toast " +
                                               kToast +
                                               "\n"
                                               "expect-toast 안녕\n"
                                               "stop-record\n");
    host.join();
    ASSERT_EQ(run.status, 0) << run.err;

    const WebpAnimation animation = DecodeWebpAnimation(file);
    EXPECT_EQ(animation.width, 360);
    EXPECT_EQ(animation.height, 640);
    // The login screen, the typed id, the first toast, the second.
    ASSERT_GE(animation.frames.size(), 3u);
    for (size_t i = 1; i < animation.frames.size(); ++i)
        EXPECT_GT(animation.frames[i].endMs, animation.frames[i - 1].endMs) << i;
    // Real time: the toasts came 0.3 and 0.7 s after the start.
    EXPECT_GE(animation.frames.back().endMs, 700);
    EXPECT_LT(DarkShareWhereTheToastIs(animation, animation.frames.front()), 0.1);
    double most = 0;
    for (const WebpAnimation::Frame& frame : animation.frames)
        most = std::max(most, DarkShareWhereTheToastIs(animation, frame));
    EXPECT_GT(most, 0.4);
}

TEST(RecordingTest, ARecordingStillOpenWhenTheScriptFailsIsWritten) {
    LayoutStage stage;
    TempFolder folder;
    const std::string file = (folder.Path() / "sub" / "failed.webp").string();
    const Outcome run = RunCaptured(stage, "record " + file + "\ntimeout 0.2\nexpect-toast 안녕\n");
    EXPECT_EQ(run.status, 1) << run.err;
    const WebpAnimation animation = DecodeWebpAnimation(file);
    EXPECT_EQ(animation.width, 360);
    EXPECT_EQ(animation.frames.size(), 1u);  // the login screen, unchanged to the failure
}

TEST(RecordingTest, RecordingsOutOfTurnOrWhereNothingCanBeWrittenFailTheirLine) {
    TempFolder folder;
    const std::string dir = folder.Path().string();
    std::ofstream(dir + "/plain") << "a file, not a folder";
    std::filesystem::create_directory(dir + "/folder.webp");
    struct Case {
        std::string script;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"record " + dir + "/plain/x.webp\n", 1,
         "script line 1: record " + dir + "/plain/x.webp: cannot write " + dir +
             "/plain/x.webp: Not a directory"},
        // Renamed over at the end, a folder would refuse it only then.
        {"record " + dir + "/folder.webp\n", 1,
         "script line 1: record " + dir + "/folder.webp: cannot write " + dir +
             "/folder.webp: not a regular file (a folder)"},
        {"stop-record\n", 2,
         "script line 1: stop-record: no recording runs (record FILE.webp starts one)"},
        {"record " + dir + "/a.webp\nrecord " + dir + "/b.webp\n", 2,
         "script line 2: record " + dir + "/b.webp: the recording into " + dir +
             "/a.webp still runs: stop-record first"},
    };
    for (const Case& c : cases) {
        LayoutStage stage;
        const Outcome run = RunCaptured(stage, c.script);
        EXPECT_EQ(run.status, c.status) << c.script;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/b.webp"));
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/folder.webp"));
    EXPECT_EQ(desktop::ParseScript("record out.png\n").error,
              "record expects one FILE ending in .webp");
}

// Files of at most a few kilobytes while it lives, as on a disk that is nearly full: the
// write of a recording fails at its end (EFBIG, the signal ignored so the write says so).
class NearlyFullDisk {
public:
    NearlyFullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~NearlyFullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previous);
    }

private:
    rlimit m_saved{};
    void (*m_previous)(int) = SIG_DFL;
};

TEST(RecordingTest, ARecordingThatCannotBeWrittenFailsTheRunWithTheReason) {
    TempFolder folder;
    const std::string file = (folder.Path() / "lost.webp").string();
    struct Case {
        std::string script;
        bool runRecording;  // --record rather than the script's own record
    };
    const Case cases[] = {
        {"record " + file + "\ntype txt_input_user_id demo\n", false},
        {"type txt_input_user_id demo\n", true},
    };
    for (const Case& c : cases) {
        LayoutStage stage;
        desktop::DesktopOptions options = LayoutStage::Headless();
        if (c.runRecording) options.recordFile = file;
        testing::internal::CaptureStderr();
        int status = 0;
        {
            const NearlyFullDisk disk;
            status = stage.RunScript(c.script, options);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << c.script << err;
        EXPECT_NE(err.find("tolvex: recording: " + file + ": File too large"), std::string::npos)
            << err;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
