#pragma once
// Application: the application object the engine drives. The host creates one; the
// engine calls its hooks on the UI thread: context attributes before the surface
// exists, launch once, background and foreground each time the application leaves or
// returns. Derive and override; the hooks' order below is their slot order.
namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual bool ApplicationDidFinishLaunching() = 0;
    virtual void ApplicationDidEnterBackground() = 0;
    virtual void ApplicationWillEnterForeground() = 0;
    virtual void InitContextAttributes() {}

    // The one application object of the process, or null.
    static Application* GetInstance();
};

}  // namespace engine
