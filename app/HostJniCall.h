#pragma once
// Calls a static Java method of a host class by name, each operation with one fixed JNI
// signature, from any thread. A method that cannot be found is not called and the
// operation gives its default result; a Java exception the method throws is cleared
// and logged. Texts are zero-terminated UTF-8.
#include <cstdint>

class HostJniCall {
public:
    // "(Ljava/lang/String;)I", "(Ljava/lang/String;Z)I"; 0 when not found.
    static int jniCommonIntCall(const char* method, const char* classPath, const char* text);
    static int jniCommonIntCall(const char* method, const char* classPath, const char* text,
                                bool flag);

    // "()V", "(Ljava/lang/String;)V", "(Ljava/lang/String;Ljava/lang/String;)V",
    // "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
    // "(Ljava/lang/String;Z)V", "(Ljava/lang/String;I)V", "(I)V", "(F)V", "(Z)V".
    static void jniCommonVoidCall(const char* method, const char* classPath);
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text);
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                  const char* text2);
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text1,
                                  const char* text2, const char* text3);
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text,
                                  bool flag);
    static void jniCommonVoidCall(const char* method, const char* classPath, const char* text,
                                  int32_t number);
    static void jniCommonVoidCall(const char* method, const char* classPath, int32_t number);
    static void jniCommonVoidCall(const char* method, const char* classPath, float number);
    static void jniCommonVoidCall(const char* method, const char* classPath, bool flag);

    // "()F"; 0 when not found.
    static float jniCommonFloatCall(const char* method, const char* classPath);

    // "()Z", "(I)Z", "(Ljava/lang/String;)Z"; false when not found.
    static bool jniCommonBoolCall(const char* method, const char* classPath);
    static bool jniCommonBoolCall(const char* method, const char* classPath, uint32_t number);
    static bool jniCommonBoolCall(const char* method, const char* classPath, const char* text);

    // "()[B": calls the method and releases the bytes it returns; nothing comes back.
    static void jniCommonVoidCallByte(const char* method, const char* classPath);
};
