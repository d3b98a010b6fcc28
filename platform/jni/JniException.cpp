/*
 * Turns a pending Java exception into one log line: ClearAndLog takes hold of the throwable,
 * clears it and has Describe call its toString(), with "?" standing in when that call fails too.
 */
#include "platform/jni/JniException.h"

#include <string>

#include "platform/jni/JniLocalRef.h"
#include "platform/jni/JniString.h"
#include "platform/log/PlatformLog.h"

namespace {

// The throwable's toString(); a failure to describe it is cleared, never rethrown.
std::string Describe(JNIEnv* env, jthrowable thrown) {
    const JniLocalRef<jclass> type(env, env->GetObjectClass(thrown));
    const jmethodID toString = env->GetMethodID(type.Get(), "toString", "()Ljava/lang/String;");
    if (toString == nullptr) {
        env->ExceptionClear();
        return "?";
    }
    const JniLocalRef<jstring> text(env,
                                    static_cast<jstring>(env->CallObjectMethod(thrown, toString)));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "?";
    }
    return JniString::FromJava(env, text.Get());
}

}  // namespace

bool JniException::ClearAndLog(JNIEnv* env, const char* context) {
    if (!env->ExceptionCheck()) return false;
    const JniLocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    // Describe makes JNI calls of its own, which may not run with an exception pending; the local
    // reference keeps the throwable usable after this clear.
    env->ExceptionClear();
    PlatformLog("JNI exception in %s: %s", context, Describe(env, thrown.Get()).c_str());
    return true;
}
