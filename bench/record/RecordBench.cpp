// Recording the service screen at 540 x 960: what handing a frame over costs the UI
// thread, and how large 75 seconds of a realistic session come out (the countdown
// ticking, figures changing, the lists switching).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/desktop/record/Recorder.h"
#include "platform/image/Image.h"
#include "tests/support/ServiceScreen.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFile() {
    return fs::temp_directory_path() /
           ("tolvex-record-bench-" + std::to_string(::getpid()) + ".webp");
}

// Frames at 60 a second, as a moving screen draws them.
void BM_AddFrame540x960(benchmark::State& state) {
    ServiceScreen screen(20);
    image::Image frame(540, 960);
    screen.Draw(frame);
    record::Recorder recorder(BenchFile());
    int64_t n = 0;
    for (auto _ : state) recorder.AddFrame(frame, double(n++) / 60);
    std::string error;
    recorder.Finish(double(n) / 60, error);
    const record::RecordStats stats = recorder.Stats();
    state.counters["kept"] = double(stats.framesKept);
    state.counters["dropped"] = double(stats.framesDropped);
    fs::remove(BenchFile());
}
BENCHMARK(BM_AddFrame540x960)->Unit(benchmark::kMillisecond);

// 75 seconds at 10 frames a second: the countdown changes every second, the figures every
// five, the list shown every fifteen, and a message popup slides in (half a second) and
// stays two seconds in each fifteen. Range 0: lossless (1) or lossy (0).
void BM_Record75Seconds(benchmark::State& state) {
    ServiceScreen screen(20);
    LayoutPreview preview(*screen.root);
    engine::Node* popup = screen.root->GetChildByName("panel_popup_msg");
    preview.Show("panel_popup_msg");
    popup->SetVisible(false);
    image::Image frame(540, 960);
    record::RecordOptions options;
    options.lossless = state.range(0) == 1;
    if (!options.lossless) options.quality = 80;
    options.queueFrames = 1000;  // the benchmark draws faster than real time: drop nothing
    for (auto _ : state) {
        record::Recorder recorder(BenchFile(), options);
        for (int tenth = 0; tenth < 750; ++tenth) {
            const int phase = tenth % 150 - 50;  // the popup: in from 0 to 5, gone at 25
            const bool popupMoves = phase >= 0 && phase <= 5;
            if (popupMoves) {
                popup->SetVisible(true);
                popup->SetPosition({0, -screen.design.height * (5 - phase) / 5.0f});
            }
            if (phase == 25) popup->SetVisible(false);
            if (tenth % 10 == 0 || popupMoves || phase == 25) {
                const int second = tenth / 10;
                char text[32];
                std::snprintf(text, sizeof text, "%d", 30 - second % 30);
                preview.SetText("txt_refresh_time", text);
                if (second % 5 == 0) {
                    std::snprintf(text, sizeof text, "%d,%03d원", 12 + second, second * 7 % 1000);
                    preview.SetText("txt_money", text);
                    std::snprintf(text, sizeof text, "%d", 40 + second / 5);
                    preview.SetText("txt_call_request_count", text);
                }
                if (second % 15 == 0) preview.ShowList(second / 15 % 2);
                screen.Draw(frame);
            }
            recorder.AddFrame(frame, tenth / 10.0);
        }
        std::string error;
        if (!recorder.Finish(75, error)) state.SkipWithError(error.c_str());
        const record::RecordStats stats = recorder.Stats();
        state.counters["bytes"] = double(fs::file_size(BenchFile()));
        state.counters["encoded"] = double(stats.framesEncoded);
        state.counters["merged"] = double(stats.framesMerged);
        fs::remove(BenchFile());
    }
}
BENCHMARK(BM_Record75Seconds)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
