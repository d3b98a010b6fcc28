#pragma once
// A real Java VM inside the test program, for any test that crosses the JNI boundary.
// Started on first use through the invocation interface with -Xcheck:jni. The host jar
// and the test classes sit behind their own class loader, not the system one, as an
// application's classes do on a phone; initialising the host class loads libtolvex.so,
// whose JNI_OnLoad takes that loader. The host's shell records every request it gets
// (the host methods of NativeBridge, and the test host classes). At the end of the test
// program the VM is destroyed, and the program fails when the VM printed a JNI warning.
#include <jni.h>

#include <chrono>
#include <string>
#include <vector>

class JvmHost {
public:
    struct Call {
        std::string method;             // "sendNoti", "sendToast", "sendCall", "KeepScreen", ...
        std::string thread;             // the calling thread's Java name
        std::vector<std::string> args;  // UTF-8, as the host received them; flags "true"/"false"
        bool operator==(const Call&) const = default;
    };

    // Starts the VM once per program; the calling thread's environment.
    static JNIEnv* Start();

    // The recorded calls, oldest first, and forgetting them.
    static std::vector<Call> Calls();
    static void ClearCalls();
    // Waits until at least count calls are recorded (or the time is up) and returns them.
    static std::vector<Call> WaitForCalls(
        size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The names of the threads alive in the VM.
    static std::vector<std::string> JavaThreadNames();

    // Everything the VM printed so far.
    static std::string Output();
};
