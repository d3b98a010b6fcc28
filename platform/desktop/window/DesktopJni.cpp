// The desktop host's JNI entry points: com.tolvex.app.DesktopHost (options, then the loop)
// and com.tolvex.app.DesktopShell (the host's requests, from any thread, into the
// overlay). No C++ exception crosses into the VM.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/desktop/script/CommandTable.h"
#include "platform/desktop/script/HostEvents.h"
#include "platform/desktop/script/NodeCheck.h"
#include "platform/desktop/script/ScriptLoader.h"
#include "platform/desktop/window/DesktopLoop.h"
#include "platform/desktop/window/DesktopOptions.h"
#include "platform/desktop/window/DiagnosticLog.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/jni/JniString.h"
#include "platform/log/PlatformLog.h"
#include "util/AppClock.h"
#include "version/BuildVersion.h"

namespace {

using desktop::HostEvent;

// What prepare found, for run; both on the Java main thread.
desktop::DesktopOptions g_options;
// Empty when no script file was given. It is filled before the file is read, so after a failed
// load it can still hold the lines that parsed.
std::optional<desktop::Script> g_script;
// Fed by the shell from any thread; lives as long as the process.
desktop::HostEvents g_events;

// Tells the caller of prepare to go on to run. It is negative to stay apart from the results that
// end there: 0 after help, version or a check without faults, and 2 for an error.
constexpr jint kGoOn = -1;
constexpr jint kUsageError = 2;

// One "tolvex: script FILE line N: reason" line for each fault.
void PrintScriptFaults(const std::string& faults) {
    // An empty string prints nothing, and a newline at the end does not make an extra line.
    std::istringstream lines(faults);
    for (std::string line; std::getline(lines, line);)
        std::fprintf(stderr, "tolvex: script %s\n", line.c_str());
}

// --check: the script's node paths against the shipped layout (TOLVEX_ASSETS_DIR, which
// the launcher sets), as the running screen would take them.
bool CheckAgainstLayout(const desktop::Script& script) {
    const char* assets = std::getenv("TOLVEX_ASSETS_DIR");
    // Without a layout there is nothing to compare with, so the script passes with a note on
    // standard error. An empty value is treated like an unset one.
    if (!assets || !*assets) {
        std::fprintf(stderr,
                     "tolvex: script checked without the layout: TOLVEX_ASSETS_DIR is not set\n");
        return true;
    }
    std::string error;
    const std::unique_ptr<engine::Node> layout = desktop::LoadLayoutForCheck(assets, error);
    // Unlike a missing setting, a layout that was named but cannot be loaded fails the check.
    if (!layout) {
        std::fprintf(stderr, "tolvex: %s\n", error.c_str());
        return false;
    }
    std::string faults;
    // The faults are gathered and printed together, so one check shows them all instead of
    // stopping at the first.
    for (const std::string& fault : desktop::CheckNodesAhead(script, *layout))
        faults += fault + "\n";
    PrintScriptFaults(faults);
    return faults.empty();
}

// Turns the Java arguments into options, loads the script, does the check if asked and sets up log
// and clock, in that order, returning early wherever the outcome is settled. What it leaves in the
// globals is what run works with.
jint Prepare(JNIEnv* env, jobjectArray args) {
    std::vector<std::string> words;
    // A null array counts as no arguments; GetArrayLength must not be given null.
    const jsize count = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < count; ++i) {
        // GetObjectArrayElement makes a new local reference for each word, so the holder lives for
        // one round of the loop only.
        const JniLocalRef<jstring> word(env,
                                        static_cast<jstring>(env->GetObjectArrayElement(args, i)));
        words.push_back(JniString::FromJava(env, word.Get()));
    }
    std::string error;
    switch (desktop::ParseDesktopOptions(words, g_options, error)) {
        case desktop::OptionsOutcome::kHelp:
            // Help goes to standard output with status 0, while the usage after a bad option goes
            // to standard error.
            std::fputs(desktop::kDesktopUsage, stdout);
            std::printf("Script commands (README, \"Automation scripts\"):\n%s",
                        desktop::CommandUsageList().c_str());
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
    if (!g_options.scriptFile.empty()) {
        // LoadScript writes into the object inside the optional, so it has to exist first.
        g_script.emplace();
        if (!desktop::LoadScript(g_options.scriptFile, *g_script, error)) {
            PrintScriptFaults(error);
            // The nodes of the lines that parsed are named as well: every fault at once.
            if (g_options.check) CheckAgainstLayout(*g_script);
            // The result of the layout check above is not needed: the failed load already decides
            // the status.
            return kUsageError;
        }
    }
    // Checked before the application starts: nothing of it runs.
    if (g_options.check) return CheckAgainstLayout(*g_script) ? 0 : kUsageError;
    // Comes after the script faults and the check, so those are reported on standard error before
    // any redirection. Failing to open the log does not stop the run; it only leaves the
    // diagnostics where they were.
    if (!g_options.verbose && !desktop::SendDiagnosticsTo(desktop::DiagnosticLogFile(), error))
        std::fprintf(stderr, "tolvex: diagnostics stay on standard error: %s\n", error.c_str());
    // Before the application's first thread starts, so every one of them sleeps on it.
    CAppClock::Get().SetKind(g_options.virtualClock ? EClockKind::Virtual : EClockKind::Wall);
    return kGoOn;
}

void Add(HostEvent::Kind kind, std::vector<std::string> texts) {
    g_events.Add(HostEvent{kind, std::move(texts)});
}

}  // namespace

extern "C" {

// The VM finds these functions by their exported names, made of package, class and method, so
// renaming either side breaks the link. This one has to be called before run, which reads the
// options and script it stores. An exception ends as status 2, like a usage error.
JNIEXPORT jint JNICALL Java_com_tolvex_app_DesktopHost_prepare(JNIEnv* env, jclass,
                                                               jobjectArray args) {
    try {
        return Prepare(env, args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvex: %s\n", e.what());
        return kUsageError;
    }
}

// Blocks in the loop and returns its status. No engine gives 2, since nothing ran; an exception
// out of the loop gives 1, the status of a failure.
JNIEXPORT jint JNICALL Java_com_tolvex_app_DesktopHost_run(JNIEnv*, jclass) {
    try {
        engine::UiEngine* engine = engine::UiEngine::GetInstance();
        if (!engine) {
            std::fprintf(stderr, "tolvex: the application did not start\n");
            return kUsageError;
        }
        // The script is handed over here, so g_script must not be used afterwards. Without a
        // script the loop gets an empty optional.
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
        // An exception while the text is converted or queued drops this one request; the Java
        // caller is not told. The other shell entries do the same.
        Add(HostEvent::Kind::kToast, {JniString::FromJava(env, text)});
    } catch (const std::exception&) {
    }
}

JNIEXPORT void JNICALL Java_com_tolvex_app_DesktopShell_notificationNative(JNIEnv* env, jclass,
                                                                           jstring title,
                                                                           jstring text,
                                                                           jstring detail) {
    try {
        // The texts are told apart by position alone: title, then text, then detail. Readers of
        // the event depend on that order.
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

JNIEXPORT void JNICALL Java_com_tolvex_app_DesktopShell_logNative(JNIEnv* env, jclass,
                                                                  jstring line) {
    try {
        // The line is passed as an argument and not as the format, so a percent sign in it is
        // printed and not read as a conversion. It goes straight to the log and does not become a
        // host event.
        PlatformLog("%s", JniString::FromJava(env, line).c_str());
    } catch (const std::exception&) {
    }
}

JNIEXPORT void JNICALL Java_com_tolvex_app_DesktopShell_keepScreenNative(JNIEnv*, jclass,
                                                                         jboolean on) {
    try {
        // Events carry only texts, so the flag travels as the word "true" or "false".
        Add(HostEvent::Kind::kKeepScreen, {on ? "true" : "false"});
    } catch (const std::exception&) {
    }
}

}  // extern "C"
