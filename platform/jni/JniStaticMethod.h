#pragma once
// One static Java method looked up by class path, name and signature, together with the
// calling thread's JNI environment (the thread is attached when it was not). A failed
// lookup leaves no exception pending and reports not found.
#include <jni.h>

#include "platform/jni/JniLocalRef.h"

class JniStaticMethod {
public:
    JniStaticMethod(const char* classPath, const char* methodName, const char* signature) noexcept;

    bool Found() const { return m_id != nullptr; }
    JNIEnv* Env() const { return m_pEnv; }
    jclass Class() const { return m_class.Get(); }
    jmethodID Id() const { return m_id; }

private:
    JNIEnv* m_pEnv = nullptr;
    JniLocalRef<jclass> m_class;
    jmethodID m_id = nullptr;
};
