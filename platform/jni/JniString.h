#pragma once
// Texts across the JNI boundary. The JNI's own UTF functions speak modified UTF-8, which
// writes characters outside the Basic Multilingual Plane (emoji) as two three-byte
// surrogates, so texts cross as UTF-16 instead and arrive unchanged.
#include <jni.h>

#include <string>
#include <string_view>

#include "platform/jni/JniLocalRef.h"

class JniString {
public:
    // Malformed input (a stray or truncated sequence, an overlong form, a surrogate, a
    // value past U+10FFFF) becomes U+FFFD, one per offending byte.
    static std::u16string Utf16FromUtf8(std::string_view utf8);
    // An unpaired surrogate becomes U+FFFD.
    static std::string Utf8FromUtf16(std::u16string_view utf16);

    // A new Java string holding a zero-terminated UTF-8 text (null reads as empty).
    // Null, with an OutOfMemoryError pending, when the VM has no room.
    static JniLocalRef<jstring> ToJava(JNIEnv* env, const char* utf8);
    // The UTF-8 form of a Java string; empty for null.
    static std::string FromJava(JNIEnv* env, jstring text);
};
