#pragma once
// The service screen of the shipped layout with sample figures and rows, drawn by the
// renderer into frames of any size: a real screen for what is done with screenshots.
#include <memory>

#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Node.h"
#include "platform/image/Image.h"
#include "platform/render/SceneRenderer.h"
#include "tools/tolvex-layout/LayoutPreview.h"

struct ServiceScreen {
    explicit ServiceScreen(int rows = 3) {
        engine.GetAssetPaths().SetSearchPaths({TOLVEX_SOURCE_DIR "/assets"});
        auto loaded = engine::LayoutLoader::Load("MainScene.json");
        design = loaded.designSize;
        root = std::move(loaded.root);
        LayoutPreview preview(*root);
        preview.Show("panel_tolvex");
        preview.FillSample(rows);
        root->GetChildByName("panel_no_touch")->SetVisible(false);
    }

    void Draw(image::Image& frame) {
        renderer.Draw(*root, engine::ShowAll::Fit(design, frame.Width(), frame.Height()), frame);
    }

    engine::UiEngine engine{engine::AudioEngine::Output::kSilent};
    std::unique_ptr<engine::Node> root;
    engine::Size design;
    render::SceneRenderer renderer{engine.GetTextureCache()};
};
