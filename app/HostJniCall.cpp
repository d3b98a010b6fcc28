/*
 * Turns typed C++ calls into JNI static calls through one template, Invoke. Each public operation
 * supplies only a signature, a result type and its arguments; Invoke finds the method, wraps each
 * argument in a JavaArg, flattens those into a jvalue array and passes it to the CallStatic
 * specialization for the result type. Exceptions are cleared both after the conversion and after
 * the call, so none is left pending from either step. The wrappers own the Java strings and
 * outlive the call, while the jvalue array merely borrows them.
 */
#include "app/HostJniCall.h"

#include <jni.h>

#include <array>
#include <string>

#include "platform/jni/JniException.h"
#include "platform/jni/JniLocalRef.h"
#include "platform/jni/JniStaticMethod.h"
#include "platform/jni/JniString.h"
#include "platform/jni/JniVm.h"

namespace {

// One argument in its Java form, alive until the call has returned.
class JavaArg {
public:
    JavaArg(JNIEnv* env, const char* text) : m_text(JniString::ToJava(env, text)) {
        // The union holds only a borrowed reference; m_text owns the string, so this object must
        // live as long as its value is in use.
        m_value.l = m_text.Get();
    }
    JavaArg(JNIEnv*, bool flag) { m_value.z = flag ? JNI_TRUE : JNI_FALSE; }
    JavaArg(JNIEnv*, int32_t number) { m_value.i = number; }
    // Java has no unsigned int, so the 32 bits pass unchanged: 4294967295 arrives as -1, while
    // values up to 2147483647 keep their meaning.
    JavaArg(JNIEnv*, uint32_t number) { m_value.i = static_cast<jint>(number); }
    JavaArg(JNIEnv*, float number) { m_value.f = number; }

    jvalue Value() const { return m_value; }

private:
    JniLocalRef<jstring> m_text;
    jvalue m_value{};
};

// The JNI static call for each result type.
template <typename R>
R CallStatic(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args);
template <>
void CallStatic(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) {
    // The A forms take an array of jvalue instead of C varargs, where a float would be promoted to
    // double and the argument count would have to be fixed in the source.
    env->CallStaticVoidMethodA(cls, id, args);
}
template <>
jint CallStatic(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) {
    return env->CallStaticIntMethodA(cls, id, args);
}
template <>
jfloat CallStatic(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) {
    return env->CallStaticFloatMethodA(cls, id, args);
}
template <>
jboolean CallStatic(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) {
    return env->CallStaticBooleanMethodA(cls, id, args);
}
template <>
jobject CallStatic(JNIEnv* env, jclass cls, jmethodID id, const jvalue* args) {
    // The result is a raw local reference that the caller has to release, as jniCommonVoidCallByte
    // does through JniLocalRef.
    return env->CallStaticObjectMethodA(cls, id, args);
}

// Looks the method up, converts the arguments in order, calls it and clears what it
// threw. The default value of R when the method is missing, a text cannot be made
// or the method throws.
template <typename R, typename... Args>
R Invoke(const char* method, const char* classPath, const char* signature, Args... args) {
    const JniStaticMethod found(classPath, method, signature);
    // R() is valid for void as well, so the same early return serves all result types; for jint it
    // gives 0, for jobject null.
    if (!found.Found()) return R();
    JNIEnv* env = found.Env();
    // Names the call in the log, for example com/tolvex/app/HostActivity.KeepScreen(Z)V.
    const std::string context = std::string(classPath) + "." + method + signature;
    // Braced initialization evaluates the pack from left to right and builds the wrappers in
    // place. They stay in scope until Invoke returns, which keeps the strings valid during the
    // call.
    const std::array<JavaArg, sizeof...(Args)> java{JavaArg(env, args)...};
    // A failed string conversion can leave an exception pending, and JNI does not permit calling a
    // Java method in that state.
    if (JniException::ClearAndLog(env, context.c_str())) return R();
    std::array<jvalue, sizeof...(Args) + 1> values{};  // never empty, so data() is valid
    for (size_t i = 0; i < java.size(); ++i) values[i] = java[i].Value();
    // A void result cannot be stored in a variable, so the two cases are split at compile time.
    if constexpr (std::is_void_v<R>) {
        CallStatic<R>(env, found.Class(), found.Id(), values.data());
        JniException::ClearAndLog(env, context.c_str());
    } else {
        const R result = CallStatic<R>(env, found.Class(), found.Id(), values.data());
        // After a throw the value JNI returned has no meaning, so it is dropped for the default.
        if (JniException::ClearAndLog(env, context.c_str())) return R();
        return result;
    }
}

}  // namespace

int HostJniCall::jniCommonIntCall(const char* method, const char* classPath, const char* text) {
    return Invoke<jint>(method, classPath, "(Ljava/lang/String;)I", text);
}

int HostJniCall::jniCommonIntCall(const char* method, const char* classPath, const char* text,
                                  bool flag) {
    return Invoke<jint>(method, classPath, "(Ljava/lang/String;Z)I", text, flag);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath) {
    Invoke<void>(method, classPath, "()V");
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, const char* text) {
    Invoke<void>(method, classPath, "(Ljava/lang/String;)V", text);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                    const char* text2) {
    Invoke<void>(method, classPath, "(Ljava/lang/String;Ljava/lang/String;)V", text1, text2);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                    const char* text2, const char* text3) {
    Invoke<void>(method, classPath, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                 text1, text2, text3);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, const char* text,
                                    bool flag) {
    Invoke<void>(method, classPath, "(Ljava/lang/String;Z)V", text, flag);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, const char* text,
                                    int32_t number) {
    Invoke<void>(method, classPath, "(Ljava/lang/String;I)V", text, number);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, int32_t number) {
    Invoke<void>(method, classPath, "(I)V", number);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, float number) {
    Invoke<void>(method, classPath, "(F)V", number);
}

void HostJniCall::jniCommonVoidCall(const char* method, const char* classPath, bool flag) {
    Invoke<void>(method, classPath, "(Z)V", flag);
}

float HostJniCall::jniCommonFloatCall(const char* method, const char* classPath) {
    return Invoke<jfloat>(method, classPath, "()F");
}

bool HostJniCall::jniCommonBoolCall(const char* method, const char* classPath) {
    // Comparing with JNI_FALSE turns the jboolean byte into a bool; the default jboolean() is 0,
    // so a missing or throwing method reads as false.
    return Invoke<jboolean>(method, classPath, "()Z") != JNI_FALSE;
}

bool HostJniCall::jniCommonBoolCall(const char* method, const char* classPath, uint32_t number) {
    return Invoke<jboolean>(method, classPath, "(I)Z", number) != JNI_FALSE;
}

bool HostJniCall::jniCommonBoolCall(const char* method, const char* classPath, const char* text) {
    return Invoke<jboolean>(method, classPath, "(Ljava/lang/String;)Z", text) != JNI_FALSE;
}

void HostJniCall::jniCommonVoidCallByte(const char* method, const char* classPath) {
    const jobject result = Invoke<jobject>(method, classPath, "()[B");
    // Null covers a missing method, a thrown exception and a Java method that itself returned
    // null; in each case there is nothing to release.
    if (result == nullptr) return;
    JNIEnv* env = JniVm::CurrentEnv();
    // Takes over the local reference from Invoke. On a native thread that does not return to Java,
    // such references would otherwise pile up until it detaches.
    const JniLocalRef<jbyteArray> bytes(env, static_cast<jbyteArray>(result));
    // The host's bytes are read and let go without copying anything back.
    if (jbyte* elements = env->GetByteArrayElements(bytes.Get(), nullptr); elements != nullptr)
        env->ReleaseByteArrayElements(bytes.Get(), elements, JNI_ABORT);
    // GetByteArrayElements can fail with an OutOfMemoryError pending, which must not reach the
    // caller's next JNI call.
    JniException::ClearAndLog(env, method);
}
