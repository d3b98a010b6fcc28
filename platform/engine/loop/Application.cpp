#include "platform/engine/loop/Application.h"

namespace engine {

namespace {
Application* g_pApplication = nullptr;
}  // namespace

// A newer object replaces the older one as the instance, as a repeated start-up does.
Application::Application() {
    g_pApplication = this;
}

Application::~Application() {
    if (g_pApplication == this) g_pApplication = nullptr;
}

Application* Application::GetInstance() {
    return g_pApplication;
}

}  // namespace engine
