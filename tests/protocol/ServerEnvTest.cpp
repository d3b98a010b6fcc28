/*
 * Checks the settings shared by the protocol classes: their defaults, the environment variables
 * that replace some of them, and the device data that the app passes in. A CServerEnv reads the
 * variables while it is being built, so a test sets them first and then makes its own object. The
 * tests of the defaults and of the native method use the global g_SrvEnv instead; the native
 * method's test leaves the build model empty again, as the defaults test expects to find it.
 */
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/AESEncrypt.h"
#include "devserver/DevCipher.h"
#include "protocol/ServerEnv.h"
#include "tests/support/LogCapture.h"

// Declared by hand to call the native method directly. JNI builds the name from package, class and
// method, and extern "C" links by name alone, so the linker does not notice if these parameters
// stop matching the definition.
extern "C" JNIEXPORT void JNICALL Java_com_tolvex_app_HostActivity_SetDeviceData(JNIEnv*, jobject,
                                                                                 jbyteArray,
                                                                                 jbyteArray);

namespace {

// Passes the lengths along with the bytes, so keys and values with a zero byte inside reach
// SetDeviceData whole.
void Set(CServerEnv& env, const std::string& strKey, const std::string& strValue) {
    env.SetDeviceData(strKey.data(), static_cast<int32_t>(strKey.size()), strValue.data(),
                      static_cast<int32_t>(strValue.size()));
}

TEST(ServerEnv, StartsWithTheDefaultsAndAKeyedCipher) {
    EXPECT_EQ(g_pSrvEnv, &g_SrvEnv);
    EXPECT_STREQ(g_SrvEnv.m_szLanguage, "ko");
    EXPECT_STREQ(g_SrvEnv.m_szAppVersionName, "1.0.0.1");
    EXPECT_STREQ(g_SrvEnv.m_szLoginToken, "");
    EXPECT_STREQ(g_SrvEnv.m_szStatisID, "");
    EXPECT_STREQ(g_SrvEnv.m_szBuildModel, "");
    ASSERT_NE(g_SrvEnv.m_pAESEncrypt, nullptr);
    // The cipher of g_SrvEnv is shared, so the lock is held across both the call and the reading
    // of its result.
    std::lock_guard lock(g_SrvEnv.m_mutexAES);
    // Three bytes fill one padded block, which is 32 hex characters; an empty result would mean
    // the cipher has no key.
    EXPECT_EQ(std::strlen(g_SrvEnv.m_pAESEncrypt->Encrypt("abc")), 32u);
}

class ServerEnvOverride : public ::testing::Test {
protected:
    // The variables belong to the whole process. TearDown also runs after a failed assertion, so
    // no later CServerEnv picks them up.
    void TearDown() override {
        for (const char* pszName : {"TOLVEX_SERVER_IP", "TOLVEX_SERVER_PORT", "TOLVEX_CIPHER_KEY"})
            unsetenv(pszName);
    }
};

TEST_F(ServerEnvOverride, TheEnvironmentOverridesTheBuildDefaults) {
    setenv("TOLVEX_SERVER_IP", "127.0.0.9", 1);
    setenv("TOLVEX_SERVER_PORT", "17106", 1);
    setenv("TOLVEX_CIPHER_KEY", "ABCDEFGHIJKLMNOP", 1);
    CServerEnv env;
    EXPECT_STREQ(env.m_szServerIP, "127.0.0.9");
    EXPECT_EQ(env.m_nServerPort, 17106);
    // The key reaches the cipher: the server's independent cipher agrees.
    EXPECT_EQ(std::string(env.m_pAESEncrypt->Encrypt("0000&u&p&")),
              DevCipher("ABCDEFGHIJKLMNOP").EncryptHex("0000&u&p&"));
}

TEST_F(ServerEnvOverride, InvalidValuesAreIgnoredWithALogLineThatHidesTheKey) {
    // Built before the variables are set, so it holds the values that the second object has to
    // fall back to.
    const CServerEnv defaults;
    // Each value breaks a different rule: a host name where an IP address is expected, a port
    // above 65535, and a key of 12 characters where the accepted one above has 16.
    setenv("TOLVEX_SERVER_IP", "server.example", 1);
    setenv("TOLVEX_SERVER_PORT", "70000", 1);
    setenv("TOLVEX_CIPHER_KEY", "short-secret", 1);
    LogCapture log;
    CServerEnv env;
    EXPECT_STREQ(env.m_szServerIP, defaults.m_szServerIP);
    EXPECT_EQ(env.m_nServerPort, defaults.m_nServerPort);
    // The key itself is not compared; equal cipher text for the same input shows that both objects
    // use the same one.
    EXPECT_STREQ(env.m_pAESEncrypt->Encrypt("x"), defaults.m_pAESEncrypt->Encrypt("x"));
    EXPECT_TRUE(log.Contains("CServerEnv TOLVEX_SERVER_IP ignored: invalid value"));
    EXPECT_TRUE(log.Contains("CServerEnv TOLVEX_SERVER_PORT ignored: invalid value"));
    EXPECT_TRUE(log.Contains("CServerEnv TOLVEX_CIPHER_KEY ignored: invalid value"));
    for (const std::string& strLine : log.Lines())
        EXPECT_EQ(strLine.find("short-secret"), std::string::npos);
}

TEST(ServerEnvDeviceData, StoresKnownKeysAndTheLastValueWins) {
    CServerEnv env;
    Set(env, "LANGUAGE", "en");
    EXPECT_STREQ(env.m_szLanguage, "en");
    Set(env, "LANGUAGE", "ja");
    EXPECT_STREQ(env.m_szLanguage, "ja");
    Set(env, "BUILD_MODEL", "SM-G991N");
    Set(env, "BUILD_VERSION", "13");
    Set(env, "APP_VERSION_NAME", "1.2.0.0");
    Set(env, "APP_VERSION_CODE", "12");
    Set(env, "GCM_REG_ID", "reg-id");
    EXPECT_STREQ(env.m_szBuildModel, "SM-G991N");
    EXPECT_STREQ(env.m_szBuildVersion, "13");
    EXPECT_STREQ(env.m_szAppVersionName, "1.2.0.0");
    EXPECT_STREQ(env.m_szAppVersionCode, "12");
    EXPECT_STREQ(env.m_szGcmRegID, "reg-id");
}

TEST(ServerEnvDeviceData, UnknownKeysStoreNothing) {
    CServerEnv env;
    // Keys must match exactly: lower case, a trailing space and a shortened name all miss. The
    // last two name fields that do exist but cannot be set as device data.
    for (const char* pszKey : {"language", "LANGUAGE ", "LANG", "", "STATIS_ID", "LOGIN_TOKEN"})
        Set(env, pszKey, "xx");
    EXPECT_STREQ(env.m_szLanguage, "ko");
    EXPECT_STREQ(env.m_szStatisID, "");
    EXPECT_STREQ(env.m_szLoginToken, "");
    // A zero byte ends the key text too.
    Set(env, std::string("LANGUAGE\0X", 10), "de");
    EXPECT_STREQ(env.m_szLanguage, "de");
}

TEST(ServerEnvDeviceData, ValuesEndAtAZeroByteAndAreCutToTheirRoom) {
    CServerEnv env;
    // The first value is written as two literals because "\03" would be read as a single octal
    // escape; with them it has five bytes, and the three before the zero are stored.
    const struct {
        const char* pszKey;
        std::string strValue;
        std::string strStored;
        // The fields are arrays of different sizes, so each case brings a small function that
        // returns its field as a plain pointer.
        const char* (*pField)(const CServerEnv&);
    } cases[] = {
        {"APP_VERSION_NAME",
         std::string("1.2\0"
                     "3",
                     5),
         "1.2", [](const CServerEnv& e) -> const char* { return e.m_szAppVersionName; }},
        {"BUILD_MODEL", std::string(20, 'm'), std::string(20, 'm'),
         [](const CServerEnv& e) -> const char* { return e.m_szBuildModel; }},
        {"BUILD_MODEL", std::string(21, 'n'), std::string(20, 'n'),
         [](const CServerEnv& e) -> const char* { return e.m_szBuildModel; }},
        // 18 bytes and a three-byte character do not fit 20: the character goes whole.
        {"BUILD_VERSION", std::string(18, 'v') + "\xED\x95\x9C", std::string(18, 'v'),
         [](const CServerEnv& e) -> const char* { return e.m_szBuildVersion; }},
        {"GCM_REG_ID", std::string(249, 'g'), std::string(249, 'g'),
         [](const CServerEnv& e) -> const char* { return e.m_szGcmRegID; }},
        {"GCM_REG_ID", std::string(400, 'h'), std::string(249, 'h'),
         [](const CServerEnv& e) -> const char* { return e.m_szGcmRegID; }},
        {"LANGUAGE", "", "", [](const CServerEnv& e) -> const char* { return e.m_szLanguage; }},
    };
    // The cases share one object, so each value is also written over what the earlier ones left in
    // the field.
    for (const auto& c : cases) {
        Set(env, c.pszKey, c.strValue);
        EXPECT_EQ(c.pField(env), c.strStored) << c.pszKey << " " << c.strValue.size();
    }
    // The neighbours of a cut field are untouched.
    EXPECT_STREQ(env.m_szAppVersionName, "1.2");
    // This field was never set, so text in it would have spilled over from another one.
    EXPECT_STREQ(env.m_szAppVersionCode, "");
}

// A JNI environment that hands out the test's arrays and records how they are released.
struct CFakeArrays {
    std::string strKey;
    std::string strValue;
    int nReleases = 0;
    // Stays true if nothing is released at all, so it means something only together with
    // nReleases.
    bool bAllAborted = true;
};
// The JNI table takes plain function pointers, so the lambdas below cannot capture the arrays and
// find them through this pointer.
CFakeArrays* g_pArrays = nullptr;

// The test's array handles are really the addresses of the two strings. One that is not the key's
// address is taken for the value's.
std::string& ArrayText(jarray array) {
    return array == reinterpret_cast<jarray>(&g_pArrays->strKey) ? g_pArrays->strKey
                                                                 : g_pArrays->strValue;
}

TEST(ServerEnvDeviceData, TheNativeMethodCopiesBothArraysAndReleasesThemUnchanged) {
    // Starts with every entry null, so a call to a JNI function other than the three filled in
    // below would crash the test.
    JNINativeInterface_ functions{};
    functions.GetArrayLength = [](JNIEnv*, jarray array) -> jsize {
        return static_cast<jsize>(ArrayText(array).size());
    };
    functions.GetByteArrayElements = [](JNIEnv*, jbyteArray array, jboolean*) -> jbyte* {
        return reinterpret_cast<jbyte*>(ArrayText(array).data());
    };
    // JNI_ABORT frees the elements without copying them back, which suits arrays that are only
    // read.
    functions.ReleaseByteArrayElements = [](JNIEnv*, jbyteArray, jbyte*, jint mode) {
        ++g_pArrays->nReleases;
        g_pArrays->bAllAborted = g_pArrays->bAllAborted && mode == JNI_ABORT;
    };
    JNIEnv env{};
    env.functions = &functions;
    CFakeArrays arrays{"BUILD_MODEL", "Pixel 8"};
    g_pArrays = &arrays;
    Java_com_tolvex_app_HostActivity_SetDeviceData(&env, nullptr,
                                                   reinterpret_cast<jbyteArray>(&arrays.strKey),
                                                   reinterpret_cast<jbyteArray>(&arrays.strValue));
    EXPECT_STREQ(g_SrvEnv.m_szBuildModel, "Pixel 8");
    EXPECT_EQ(arrays.nReleases, 2);
    EXPECT_TRUE(arrays.bAllAborted);
    // A null value array empties the field, as an empty one does.
    arrays.nReleases = 0;
    // The null must not be passed on to the array functions: one release is expected, the key's.
    Java_com_tolvex_app_HostActivity_SetDeviceData(
        &env, nullptr, reinterpret_cast<jbyteArray>(&arrays.strKey), nullptr);
    EXPECT_STREQ(g_SrvEnv.m_szBuildModel, "");
    EXPECT_EQ(arrays.nReleases, 1);
    // The arrays are local to this test, so the pointer must not outlive them.
    g_pArrays = nullptr;
}

}  // namespace
