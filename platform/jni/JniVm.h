#pragma once
// The Java VM that loaded the library, kept from JNI_OnLoad with the application's
// class loader: a native thread's own FindClass sees only the system class loader, so
// every class lookup goes through the kept loader, from any thread. Threads are
// attached on first use and detached when they end.
#include <jni.h>

#include "platform/jni/JniLocalRef.h"

class JniVm {
public:
    // Keeps the VM and the class loader of the class loaderClassPath (slash-separated).
    // Returns the JNI version the library needs, or JNI_ERR when that class is missing.
    static jint OnLoad(JavaVM* vm, const char* loaderClassPath) noexcept;

    // The calling thread's environment; a thread not yet attached is attached as a
    // daemon (a native thread must not keep the VM from shutting down) under its
    // native thread name, and detached when it ends. Null when no VM is loaded or
    // attaching fails.
    static JNIEnv* CurrentEnv() noexcept;

    // A class by slash-separated path through the application's class loader. Null, with
    // nothing pending, when no VM is loaded or the class cannot be found (logged).
    static JniLocalRef<jclass> FindClass(JNIEnv* env, const char* classPath) noexcept;
};
