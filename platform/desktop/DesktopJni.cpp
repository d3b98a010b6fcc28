// The desktop host's JNI entry points: com.tolvex.app.DesktopHost (options, then the loop)
// and com.tolvex.app.DesktopShell (the host's requests, from any thread, into the
// overlay). No C++ exception crosses into the VM.
#include <jni.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/desktop/DesktopLoop.h"
#include "platform/desktop/DesktopOptions.h"
#include "platform/desktop/HostEvents.h"
#include "platform/desktop/Script.h"
#include "platform/engine/UiEngine.h"
#include "platform/jni/JniString.h"
#include "version/BuildVersion.h"

namespace {

using desktop::HostEvent;

// What prepare found, for run; both on the Java main thread.
desktop::DesktopOptions g_options;
std::optional<desktop::Script> g_script;
// Fed by the shell from any thread; lives as long as the process.
desktop::HostEvents g_events;

constexpr jint kGoOn = -1;
constexpr jint kUsageError = 2;

jint Prepare(JNIEnv* env, jobjectArray args) {
    std::vector<std::string> words;
    const jsize count = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < count; ++i) {
        const JniLocalRef<jstring> word(env,
                                        static_cast<jstring>(env->GetObjectArrayElement(args, i)));
        words.push_back(JniString::FromJava(env, word.Get()));
    }
    std::string error;
    switch (desktop::ParseDesktopOptions(words, g_options, error)) {
        case desktop::OptionsOutcome::kHelp:
            std::fputs(desktop::kDesktopUsage, stdout);
            return 0;
        case desktop::OptionsOutcome::kVersion:
            std::printf("%s\n", BuildVersionLine("tolvex").c_str());
            return 0;
        case desktop::OptionsOutcome::kError:
            std::fprintf(stderr, "tolvex: %s\n%s", error.c_str(), desktop::kDesktopUsage);
            return kUsageError;
        case desktop::OptionsOutcome::kRun:
            break;
    }
    if (!g_options.strScriptFile.empty()) {
        std::ifstream in(g_options.strScriptFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "tolvex: cannot read script %s\n",
                         g_options.strScriptFile.c_str());
            return kUsageError;
        }
        g_script = desktop::ParseScript(text.str());
        if (!g_script->Ok()) {
            std::fprintf(stderr, "tolvex: script %s line %d: %s\n", g_options.strScriptFile.c_str(),
                         g_script->nErrorLine, g_script->strError.c_str());
            return kUsageError;
        }
    }
    return kGoOn;
}

void Add(HostEvent::Kind kind, std::vector<std::string> texts) {
    g_events.Add(HostEvent{kind, std::move(texts)});
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tolvex_app_DesktopHost_prepare(JNIEnv* env, jclass,
                                                               jobjectArray args) {
    try {
        return Prepare(env, args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvex: %s\n", e.what());
        return kUsageError;
    }
}

JNIEXPORT jint JNICALL Java_com_tolvex_app_DesktopHost_run(JNIEnv*, jclass) {
    try {
        engine::UiEngine* engine = engine::UiEngine::GetInstance();
        if (!engine) {
            std::fprintf(stderr, "tolvex: the application did not start\n");
            return kUsageError;
        }
        desktop::DesktopLoop loop(*engine, g_events, g_options, std::move(g_script));
        return loop.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvex: %s\n", e.what());
        return 1;
    }
}

JNIEXPORT void JNICALL Java_com_tolvex_app_DesktopShell_toastNative(JNIEnv* env, jclass,
                                                                    jstring text) {
    try {
        Add(HostEvent::Kind::kToast, {JniString::FromJava(env, text)});
    } catch (const std::exception&) {
    }
}

JNIEXPORT void JNICALL Java_com_tolvex_app_DesktopShell_notificationNative(JNIEnv* env, jclass,
                                                                           jstring title,
                                                                           jstring text,
                                                                           jstring detail) {
    try {
        Add(HostEvent::Kind::kNotification,
            {JniString::FromJava(env, title), JniString::FromJava(env, text),
             JniString::FromJava(env, detail)});
    } catch (const std::exception&) {
    }
}

JNIEXPORT void JNICALL Java_com_tolvex_app_DesktopShell_callNative(JNIEnv* env, jclass,
                                                                   jstring number) {
    try {
        Add(HostEvent::Kind::kCall, {JniString::FromJava(env, number)});
    } catch (const std::exception&) {
    }
}

JNIEXPORT void JNICALL Java_com_tolvex_app_DesktopShell_keepScreenNative(JNIEnv*, jclass,
                                                                         jboolean on) {
    try {
        Add(HostEvent::Kind::kKeepScreen, {on ? "true" : "false"});
    } catch (const std::exception&) {
    }
}

}  // extern "C"
