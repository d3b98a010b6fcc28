#pragma once
// Clears a pending Java exception, so that no JNI call runs with one pending and none
// is left for the caller's Java frame, and logs what was thrown.
#include <jni.h>

class JniException {
public:
    // True when an exception was pending; it is cleared and logged with the context.
    static bool ClearAndLog(JNIEnv* env, const char* context);
};
