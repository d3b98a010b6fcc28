// Comparing a 1080 x 1920 screenshot of the service screen with its baseline: the same
// picture, one with a text moved by a point, the login screen against it (nearly every
// pixel differs: the slow end), and the diff picture drawn for a mismatch.
#include <benchmark/benchmark.h>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/desktop/baseline/DiffPicture.h"
#include "platform/image/Image.h"
#include "tests/support/ServiceScreen.h"

namespace {

// Four pictures taken from a single screen that is altered between the draws, so the order of the
// steps in the constructor decides what each one shows. The benchmarks share one instance and only
// read it.
struct Screenshots {
    static Screenshots& Get() {
        // Built on first use. Each benchmark calls Get() ahead of its loop, so the drawing is not
        // part of the measured time.
        static Screenshots shots;
        return shots;
    }
    Screenshots() {
        ServiceScreen screen(100);
        screen.Draw(baseline);
        screen.Draw(same);
        engine::Node* money = screen.root->FindNodeByName("txt_money");
        // Only x changes, by 2, so a text at x = 500 moves to 502. This has to follow the draws of
        // baseline and same, which must show the old position.
        money->SetPosition({money->GetPosition().x + 2, money->GetPosition().y});
        screen.Draw(changed);
        // The same screen is reused for the last picture, so the service panel is hidden before
        // the login panel is shown.
        screen.root->GetChildByName("panel_tolvex")->SetVisible(false);
        LayoutPreview(*screen.root).Show("panel_login");
        screen.Draw(other);
    }
    // These initializers run before the constructor body, so the pictures already have their full
    // size when the screen draws into them.
    image::Image baseline{1080, 1920};
    image::Image same{1080, 1920};
    image::Image changed{1080, 1920};
    image::Image other{1080, 1920};
};

void Report(benchmark::State& state, const baseline::Comparison& result) {
    state.counters["differing"] = double(result.differing);
    state.counters["anti_aliased"] = double(result.antiAliased);
}

void BM_CompareIdentical(benchmark::State& state) {
    Screenshots& shots = Screenshots::Get();
    // Declared outside the loop so that the last comparison survives for Report, which runs after
    // timing has ended.
    baseline::Comparison result;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            result = baseline::Compare(shots.same.Surface(), shots.baseline.Surface()));
    Report(state, result);
}
BENCHMARK(BM_CompareIdentical)->Unit(benchmark::kMillisecond);

void BM_CompareSlightlyDifferent(benchmark::State& state) {
    Screenshots& shots = Screenshots::Get();
    baseline::CompareOptions options;
    // Read as position and size, the masks span 129,600 and 24,000 of the 2,073,600 pixels, about
    // 7 percent.
    options.masks = {{0, 0, 1080, 120}, {600, 900, 300, 80}};
    baseline::Comparison result;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            result = baseline::Compare(shots.changed.Surface(), shots.baseline.Surface(), options));
    Report(state, result);
}
BENCHMARK(BM_CompareSlightlyDifferent)->Unit(benchmark::kMillisecond);

void BM_CompareAnotherScreen(benchmark::State& state) {
    Screenshots& shots = Screenshots::Get();
    baseline::Comparison result;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            result = baseline::Compare(shots.other.Surface(), shots.baseline.Surface()));
    Report(state, result);
}
BENCHMARK(BM_CompareAnotherScreen)->Unit(benchmark::kMillisecond);

void BM_DrawDiff(benchmark::State& state) {
    Screenshots& shots = Screenshots::Get();
    // The returned picture is discarded on each pass, so producing it is counted in the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            baseline::DrawDiff(shots.changed.Surface(), shots.baseline.Surface(), {}));
}
BENCHMARK(BM_DrawDiff)->Unit(benchmark::kMillisecond);

}  // namespace
