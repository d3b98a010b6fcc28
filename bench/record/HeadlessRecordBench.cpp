// What a headless recording costs the UI thread for each frame it records at 540 x 960:
// the scene signature that tells whether anything changed, the drawing of the service
// screen with the overlay (a notification banner and a toast) into a frame of its own, as a
// screenshot draws it, and the recorder's copy. The loop does this at most ten times a
// second, and only when the picture changed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/desktop/record/Recorder.h"
#include "platform/desktop/window/Overlay.h"
#include "platform/desktop/window/SceneSignature.h"
#include "platform/image/Image.h"
#include "tests/support/ServiceScreen.h"

namespace {

namespace fs = std::filesystem;

void BM_HeadlessRecordedFrame540x960(benchmark::State& state) {
    const fs::path file = fs::temp_directory_path() /
                          ("tolvex-headless-record-bench-" + std::to_string(::getpid()) + ".webp");
    ServiceScreen screen(20);
    LayoutPreview preview(*screen.root);
    desktop::Overlay overlay;
    overlay.ShowNotification("음성홍보 통화요청 2건", "음성홍보 통화요청(2)건, 경과시간(42)분",
                             "경과시간(42)분");
    overlay.ShowToast("음성홍보시스템이 백그라운드로 동작중입니다.");
    image::Image frame(540, 960);
    record::Recorder recorder(file);
    int64_t n = 0;
    uint64_t signatures = 0;
    for (auto _ : state) {
        // The countdown ticks: the picture changed.
        preview.SetText("txt_refresh_time", std::to_string(n % 10));
        signatures += desktop::SceneSignature(*screen.root);
        screen.Draw(frame);
        overlay.Draw(frame, engine::ShowAll::Fit(screen.design, frame.Width(), frame.Height()));
        recorder.AddFrame(frame, double(n++) / 10);
    }
    benchmark::DoNotOptimize(signatures);
    std::string error;
    recorder.Finish(double(n) / 10, error);
    const record::RecordStats stats = recorder.Stats();
    state.counters["encoded"] = double(stats.framesEncoded);
    state.counters["dropped"] = double(stats.framesDropped);
    fs::remove(file);
}
BENCHMARK(BM_HeadlessRecordedFrame540x960)->Unit(benchmark::kMillisecond);

}  // namespace
