#pragma once
// AppLifecycle: the application object that the UI engine drives. Its launch hook sets up
// the view and runs the one scene; its background and foreground hooks arm and disarm the
// background watcher and refresh the service screen on return. UI thread only.
#include "platform/engine/loop/Application.h"

class AppLifecycle : public engine::Application {
public:
    AppLifecycle();
    ~AppLifecycle() override;

    bool ApplicationDidFinishLaunching() override;
    void ApplicationDidEnterBackground() override;
    void ApplicationWillEnterForeground() override;
    void InitContextAttributes() override;
};
