// Frame cost of an idle screen, and the cost of building a long list from a row template.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Text.h"

using namespace engine;

namespace {

// Gives the engine a view and an empty running scene. It must come before any GetRunningScene()
// call, because the benchmarks add their nodes to that scene.
void SetUpEngine(UiEngine& ui) {
    auto view = std::make_unique<View>("bench", Size{1080, 1920});
    // The design size equals the view size, so the content is shown at a scale of 1.
    view->SetDesignResolutionSize({1080, 1920}, ResolutionPolicy::kShowAll);
    ui.SetView(std::move(view));
    ui.RunWithScene(std::make_unique<Scene>());
}

// 300 nodes: 10 panels, each with 2 list views of 4 rows and a mix of controls.
void BuildIdleScreen(Scene& scene) {
    // Runs on across all panels and is not reset, which is why the fill loop below compares it
    // with a cumulative target.
    int count = 0;
    for (int p = 0; p < 10; ++p) {
        auto* panel = scene.AddChild(std::make_unique<Panel>());
        panel->SetName("panel_" + std::to_string(p));
        panel->SetContentSize({1080, 1920});
        ++count;
        for (int l = 0; l < 2; ++l) {
            auto* list = panel->AddChild(std::make_unique<ListView>());
            list->SetContentSize({1000, 600});
            count += 2;  // the list and its inner container
            for (int r = 0; r < 4; ++r) {
                auto row = std::make_unique<ImageView>();
                row->SetContentSize({1000, 100});
                list->PushBackCustomItem(std::move(row));
                ++count;
            }
        }
        // Tops each panel up to 30 nodes. The panel counts 1 and its two lists 2 * (2 + 4) = 12,
        // so 17 places remain: 9 buttons at even c and 8 texts at odd c. The first panel ends at
        // 30, the tenth at 300.
        for (int c = 0; count < 30 * (p + 1); ++c) {
            if (c % 2 == 0)
                panel->AddChild(std::make_unique<Button>())->SetTitleText("OK");
            else
                panel->AddChild(std::make_unique<Text>())->SetString("text");
            ++count;
        }
    }
}

// Counts the node itself plus everything below it, so a node without children gives 1.
int CountNodes(const Node& node) {
    int n = 1;
    for (const auto& child : node.GetChildren()) n += CountNodes(*child);
    return n;
}

void BM_StepIdleScene300(benchmark::State& state) {
    UiEngine ui(AudioEngine::Output::kSilent);
    SetUpEngine(ui);
    BuildIdleScreen(*ui.GetRunningScene());
    ui.Step(1.0f / 60);  // on-screen hooks and first layout out of the way
    // The scene itself is subtracted. The number comes from walking the real tree, so it shows
    // whether the count kept while building still holds.
    state.counters["nodes"] = CountNodes(*ui.GetRunningScene()) - 1;
    for (auto _ : state) ui.Step(1.0f / 60);
}
BENCHMARK(BM_StepIdleScene300)->Unit(benchmark::kMicrosecond);

// A request row: picture, four texts and a call button.
std::unique_ptr<Node> MakeRowTemplate() {
    auto row = std::make_unique<ImageView>();
    row->SetName("img_list_request_template");
    row->SetContentSize({1000, 140});
    // The template stays in the scene as a hidden node; each clone has to be made visible before
    // it joins the list.
    row->SetVisible(false);
    for (const char* name : {"txt_tel_num", "txt_request_ymd", "txt_request_hms", "txt_pass_min"}) {
        auto* text = row->AddChild(std::make_unique<Text>());
        text->SetName(name);
        text->SetFontSize(36);
    }
    row->AddChild(std::make_unique<Button>())->SetName("bt_call");
    return row;
}

void BM_BuildList1000FromTemplate(benchmark::State& state) {
    UiEngine ui(AudioEngine::Output::kSilent);
    SetUpEngine(ui);
    // The scene owns the template, so the plain pointer stays valid for all iterations.
    Node* rowTemplate = ui.GetRunningScene()->AddChild(MakeRowTemplate());
    auto* list = ui.GetRunningScene()->AddChild(std::make_unique<ListView>());
    list->SetContentSize({1000, 1200});
    list->SetItemsMargin(4);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            auto row = rowTemplate->Clone();
            row->SetVisible(true);
            // The names run from 100000 to 100999, so every row in a pass has its own.
            row->SetName(std::to_string(100000 + i));
            // The unchecked cast relies on MakeRowTemplate giving this name to a Text; renaming or
            // retyping that child there requires the same change here.
            static_cast<Text*>(row->GetChildByName("txt_tel_num"))->SetString("010-1234-5678");
            static_cast<Text*>(row->GetChildByName("txt_pass_min"))->SetString("12");
            list->PushBackCustomItem(std::move(row));
        }
        // Read while the clock still runs, so any work the size needs is measured too. A thousand
        // rows of 140 and 999 gaps of 4 add up to 143,996, far beyond the list's own height of
        // 1200.
        benchmark::DoNotOptimize(list->GetInnerContainerSize());
        // Emptying the list is left out of the time, and it lets each iteration start from no rows
        // instead of adding to the previous thousand.
        state.PauseTiming();
        list->RemoveAllItems();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildList1000FromTemplate)->Unit(benchmark::kMillisecond);

}  // namespace
