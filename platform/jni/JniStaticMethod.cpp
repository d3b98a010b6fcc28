#include "platform/jni/JniStaticMethod.h"

#include "platform/jni/JniException.h"
#include "platform/jni/JniVm.h"
#include "platform/log/PlatformLog.h"

JniStaticMethod::JniStaticMethod(const char* classPath, const char* methodName,
                                 const char* signature) noexcept {
    if (classPath == nullptr || methodName == nullptr || signature == nullptr) return;
    JNIEnv* env = JniVm::CurrentEnv();
    if (env == nullptr) return;
    // An exception pending here belongs to the caller's Java frame: no JNI call may run
    // under it, and it is not ours to clear.
    if (env->ExceptionCheck()) {
        PlatformLog("JNI %s.%s%s skipped: an exception is pending", classPath, methodName,
                    signature);
        return;
    }
    JniLocalRef<jclass> found = JniVm::FindClass(env, classPath);
    if (!found) return;
    const jmethodID id = env->GetStaticMethodID(found.Get(), methodName, signature);
    if (id == nullptr) {
        JniException::ClearAndLog(env, classPath);
        return;
    }
    m_pEnv = env;
    m_class = std::move(found);
    m_id = id;
}
