#pragma once
// A silent engine with a 1080x1920 design view and an empty running scene, driven
// frame by frame.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() {
        auto view = std::make_unique<engine::View>("test", engine::Size{540, 960});
        view->SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
        m_engine.SetView(std::move(view));
        auto scene = std::make_unique<engine::Scene>();
        m_pScene = scene.get();
        m_engine.RunWithScene(std::move(scene));
    }

    void Frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) m_engine.Step(dt);
    }

    engine::UiEngine m_engine{engine::AudioEngine::Output::kSilent};
    engine::Scene* m_pScene;
};
