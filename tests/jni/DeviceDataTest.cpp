/*
 * Drives the native side of SetDeviceData from Java and compares the text fields of g_pSrvEnv with
 * what should be there. Each call goes through a static method of a Java driver class, with key
 * and value as byte arrays, and Snapshot then reads all six fields back at once. The fields are
 * process-wide and keep their values between calls, so the expected state has to be carried along
 * or overwritten first.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <map>
#include <string>
#include <string_view>

#include "tests/jni/JvmHost.h"
#include "platform/jni/JniLocalRef.h"
#include "platform/jni/JniString.h"
#include "platform/jni/JniVm.h"
#include "protocol/ServerEnv.h"

namespace {

constexpr const char* kDriver = "com/tolvex/test/DeviceData";

using Fields = std::map<std::string, std::string>;

// The device fields by the key that fills each.
Fields Snapshot() {
    return {
        {"GCM_REG_ID", g_pSrvEnv->m_szGcmRegID},
        {"BUILD_MODEL", g_pSrvEnv->m_szBuildModel},
        {"BUILD_VERSION", g_pSrvEnv->m_szBuildVersion},
        {"LANGUAGE", g_pSrvEnv->m_szLanguage},
        {"APP_VERSION_NAME", g_pSrvEnv->m_szAppVersionName},
        {"APP_VERSION_CODE", g_pSrvEnv->m_szAppVersionCode},
    };
}

// Copies raw bytes into a new Java array, so embedded zeros and UTF-8 arrive unchanged. If the
// allocation fails, the empty reference is returned before anything is copied.
JniLocalRef<jbyteArray> Bytes(JNIEnv* env, std::string_view bytes) {
    JniLocalRef<jbyteArray> array(env, env->NewByteArray(static_cast<jsize>(bytes.size())));
    if (!array) return array;
    env->SetByteArrayRegion(array.Get(), 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

// Calls a static method of the Java driver, which calls the host activity's native method.
void CallDriver(const char* method, const char* signature, std::string_view key = {},
                std::string_view value = {}) {
    // Start also loads the host and driver classes on first use, so it has to come before the
    // class lookup.
    JNIEnv* env = JvmHost::Start();
    const JniLocalRef<jclass> driver = JniVm::FindClass(env, kDriver);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_TRUE(driver);
    const jmethodID id = env->GetStaticMethodID(driver.Get(), method, signature);
    ASSERT_NE(id, nullptr);
    // The signature picks the form of the call: "()V" passes nothing and ignores key and value,
    // while any other is called with two byte arrays.
    if (std::string_view(signature) == "()V") {
        env->CallStaticVoidMethod(driver.Get(), id);
    } else {
        const JniLocalRef<jbyteArray> keyBytes = Bytes(env, key);
        const JniLocalRef<jbyteArray> valueBytes = Bytes(env, value);
        env->CallStaticVoidMethod(driver.Get(), id, keyBytes.Get(), valueBytes.Get());
    }
    // A Java exception does not unwind C++ code; it stays pending until it is looked for.
    // ExceptionDescribe prints it and clears it, so later JNI calls are legal again.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        FAIL() << "SetDeviceData threw";
    }
}

void SetFromJava(std::string_view key, std::string_view value) {
    CallDriver("set", "([B[B)V", key, value);
}

// Locale.getDefault().getLanguage(), what the host hands over as "LANGUAGE".
std::string JavaLanguage() {
    JNIEnv* env = JvmHost::Start();
    const JniLocalRef<jclass> locale(env, env->FindClass("java/util/Locale"));
    const jmethodID getDefault =
        env->GetStaticMethodID(locale.Get(), "getDefault", "()Ljava/util/Locale;");
    const jmethodID getLanguage =
        env->GetMethodID(locale.Get(), "getLanguage", "()Ljava/lang/String;");
    const JniLocalRef<jobject> current(env, env->CallStaticObjectMethod(locale.Get(), getDefault));
    // With an exception pending the next Java call would not be allowed, so the function gives up
    // here with "?".
    if (env->ExceptionCheck()) return "?";
    const JniLocalRef<jstring> language(
        env, static_cast<jstring>(env->CallObjectMethod(current.Get(), getLanguage)));
    if (env->ExceptionCheck()) return "?";
    return JniString::FromJava(env, language.Get());
}

}  // namespace

TEST(DeviceDataFromJava, StoresExactKeysCutAtTheFirstZeroAndWithinTheRoom) {
    // The two values expected before the first call below; a test that changed these fields
    // earlier in the same process would make this fail.
    EXPECT_STREQ(g_pSrvEnv->m_szLanguage, "ko");
    EXPECT_STREQ(g_pSrvEnv->m_szAppVersionName, "1.0.0.1");
    using namespace std::string_literals;
    // The steps run in order on the same fields. BUILD_MODEL shows a room of 20 bytes: 26 letters
    // are cut after T, and seven Hangul letters of three bytes each (21) are cut to six (18),
    // since 20 would split the seventh. GCM_REG_ID holds 249 bytes, so 300 are cut to that.
    const struct Step {
        std::string key, value;
        const char* stored;  // the key whose field now holds `field`; null: nothing changes
        std::string field;
    } steps[] = {
        {"LANGUAGE", "en", "LANGUAGE", "en"},
        {"LANGUAGE", "ja", "LANGUAGE", "ja"},  // the last call wins
        {"language", "xx", nullptr, ""},
        {"LANGUAGE ", "xx", nullptr, ""},
        {"LANG", "xx", nullptr, ""},
        {"", "xx", nullptr, ""},
        {"LANGUAGE\0junk"s, "de", "LANGUAGE", "de"},  // a zero cuts the key as well
        {"APP_VERSION_NAME", std::string{'1', '.', '2', '\0', '3'}, "APP_VERSION_NAME", "1.2"},
        {"BUILD_MODEL", "\0abc"s, "BUILD_MODEL", ""},
        {"BUILD_MODEL", std::string(20, 'M'), "BUILD_MODEL", std::string(20, 'M')},
        {"BUILD_MODEL", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "BUILD_MODEL", "ABCDEFGHIJKLMNOPQRST"},
        // 21 bytes of Hangul: cut to whole letters
        {"BUILD_MODEL", "갤럭시갤럭시갤", "BUILD_MODEL", "갤럭시갤럭시"},
        {"BUILD_VERSION", "6.1.0", "BUILD_VERSION", "6.1.0"},
        {"BUILD_VERSION", "", "BUILD_VERSION", ""},  // an empty value empties the field
        {"GCM_REG_ID", std::string(249, 'g'), "GCM_REG_ID", std::string(249, 'g')},
        {"GCM_REG_ID", std::string(300, 'h'), "GCM_REG_ID", std::string(249, 'h')},
        {"APP_VERSION_CODE", "갤럭시 S24", "APP_VERSION_CODE", "갤럭시 S24"},
    };
    // Starts from the real state and takes over each step's change, so every comparison covers all
    // six fields. A value written to the wrong field fails, and so does an unknown key that
    // changes anything.
    Fields expected = Snapshot();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key + " = " + step.value);
        SetFromJava(step.key, step.value);
        if (step.stored != nullptr) expected[step.stored] = step.field;
        EXPECT_EQ(Snapshot(), expected);
    }
}

TEST(DeviceDataFromJava, TheHostsStartUpHandsOverTheDesktopsValues) {
    // Filled beforehand so that a field the start-up does not write shows up as "stale", including
    // GCM_REG_ID, which is expected to end up empty.
    for (const char* key : {"GCM_REG_ID", "BUILD_MODEL", "BUILD_VERSION", "LANGUAGE",
                            "APP_VERSION_NAME", "APP_VERSION_CODE"})
        SetFromJava(key, "stale");
    CallDriver("startUp", "()V");

    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    // The kernel release is cut to 20 bytes here because a longer one would not come back whole
    // from the field.
    EXPECT_EQ(Snapshot(), (Fields{
                              {"GCM_REG_ID", ""},
                              {"BUILD_MODEL", system.sysname},
                              {"BUILD_VERSION", std::string(system.release).substr(0, 20)},
                              {"LANGUAGE", JavaLanguage()},
                              {"APP_VERSION_NAME", TOLVEX_VERSION_NAME},
                              {"APP_VERSION_CODE", TOLVEX_VERSION_CODE},
                          }));
}
