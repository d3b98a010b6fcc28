/*
 * Builds the process-wide environment record while the library loads and later fills in the device
 * texts the host delivers. The constructor takes address, port and key from the process
 * environment or the build's defaults, then keys the shared cipher. The JNI entry point hands its
 * byte arrays to SetDeviceData, which picks the target field by key. Both routes write texts
 * through CopyField, so the fixed fields stay terminated.
 */
#include "protocol/ServerEnv.h"

#include <arpa/inet.h>
#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "crypto/AESEncrypt.h"
#include "platform/log/PlatformLog.h"

CServerEnv& g_SrvEnv = *new CServerEnv();
// Must follow g_SrvEnv: initializers within one source file run from top to bottom, and this one
// takes the address of the record created above.
CServerEnv* const g_pSrvEnv = &g_SrvEnv;

namespace {

// Copies a text into a fixed field, cut to the field's room without splitting a UTF-8
// character, and always terminated.
void CopyField(char* pszField, size_t nFieldSize, const char* pszText) {
    size_t nLen = std::strlen(pszText);
    if (nLen >= nFieldSize) {
        // Steps back while the first byte cut off is a continuation byte. Seven 3-byte characters
        // (21 bytes) in a 21-byte field start at 20, pass 19 and stop at 18, the lead byte of the
        // seventh, so six whole characters remain.
        nLen = nFieldSize - 1;
        while (nLen > 0 && (static_cast<unsigned char>(pszText[nLen]) & 0xC0) == 0x80) --nLen;
    }
    std::memcpy(pszField, pszText, nLen);
    pszField[nLen] = '\0';
}

bool IsDottedIPv4(const char* pszText) {
    in_addr addr{};
    return std::strlen(pszText) <= 15 && inet_pton(AF_INET, pszText, &addr) == 1;
}

// The environment's value when it passes the check, otherwise the build's default.
std::string Setting(const char* pszName, const char* pszDefault, bool (*pValid)(const char*)) {
    const char* pszValue = std::getenv(pszName);
    if (pszValue == nullptr) return pszDefault;
    if (pValid(pszValue)) return pszValue;
    // Logs the name without the value, because the rejected text may be a cipher key.
    PlatformLog("CServerEnv %s ignored: invalid value", pszName);
    return pszDefault;
}

// The whole text must be a number: "7106x" leaves pEnd on the "x" and fails. "0" and "65536" fall
// outside the range, and strtol clamps a number too large for long, which then fails as well.
bool IsPort(const char* pszText) {
    char* pEnd = nullptr;
    const long nPort = std::strtol(pszText, &pEnd, 10);
    return *pszText != '\0' && *pEnd == '\0' && nPort > 0 && nPort <= 65535;
}

// 16 bytes is the length of an AES-128 key.
bool IsKey(const char* pszText) {
    return std::strlen(pszText) == 16;
}

}  // namespace

CServerEnv::CServerEnv() : m_nServerPort(7106), m_pAESEncrypt(nullptr) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Empty texts rather than raw memory, because the log and request code reads these fields as
    // terminated strings even before the host has delivered anything.
    m_szServerIP[0] = m_szStatisID[0] = m_szLoginToken[0] = m_szDeviceInfo[0] = '\0';
    m_szBuildVersion[0] = m_szBuildModel[0] = m_szAppVersionCode[0] = m_szGcmRegID[0] = '\0';
    CopyField(m_szLanguage, sizeof(m_szLanguage), "ko");
    CopyField(m_szAppVersionName, sizeof(m_szAppVersionName), "1.0.0.1");

    const std::string strIP = Setting("TOLVEX_SERVER_IP", TOLVEX_DEFAULT_SERVER_IP, IsDottedIPv4);
    CopyField(m_szServerIP, sizeof(m_szServerIP), strIP.c_str());
    m_nServerPort =
        std::atoi(Setting("TOLVEX_SERVER_PORT", TOLVEX_DEFAULT_SERVER_PORT, IsPort).c_str());

    // The unique_ptr holds the cipher until it is keyed: if Initialize throws, the destructor of
    // this unfinished object does not run and could not free it.
    auto pAES = std::make_unique<CAESEncrypt>();
    std::string strKey = Setting("TOLVEX_CIPHER_KEY", TOLVEX_DEFAULT_CIPHER_KEY, IsKey);
    pAES->Initialize(strKey.c_str());
    std::fill(strKey.begin(), strKey.end(), '\0');
    m_pAESEncrypt = pAES.release();
}

CServerEnv::~CServerEnv() {
    delete m_pAESEncrypt;
    m_pAESEncrypt = nullptr;
}

void CServerEnv::SetDeviceData(const char* pKey, int32_t nKeyLen, const char* pValue,
                               int32_t nValueLen) {
    // Ties each key to its field and that field's size, so another device value needs one more
    // row. Keys are compared exactly, including case.
    const struct {
        const char* pszKey;
        char* pszField;
        size_t nSize;
    } fields[] = {
        {"GCM_REG_ID", m_szGcmRegID, sizeof(m_szGcmRegID)},
        {"BUILD_MODEL", m_szBuildModel, sizeof(m_szBuildModel)},
        {"BUILD_VERSION", m_szBuildVersion, sizeof(m_szBuildVersion)},
        {"LANGUAGE", m_szLanguage, sizeof(m_szLanguage)},
        {"APP_VERSION_NAME", m_szAppVersionName, sizeof(m_szAppVersionName)},
        {"APP_VERSION_CODE", m_szAppVersionCode, sizeof(m_szAppVersionCode)},
    };
    // Terminated copies: the text of each ends at its first zero byte.
    std::vector<char> vtKey(pKey, pKey + (nKeyLen > 0 ? nKeyLen : 0));
    // A negative length counts as 0. A null pointer with length 0 gives an empty range, so a null
    // or empty value clears its field.
    std::vector<char> vtValue(pValue, pValue + (nValueLen > 0 ? nValueLen : 0));
    vtKey.push_back('\0');
    vtValue.push_back('\0');
    for (const auto& field : fields) {
        if (std::strcmp(vtKey.data(), field.pszKey) == 0) {
            CopyField(field.pszField, field.nSize, vtValue.data());
            return;
        }
    }
}

// The host activity's native method. Arrays are read, never written back (JNI_ABORT).
extern "C" JNIEXPORT void JNICALL Java_com_tolvex_app_HostActivity_SetDeviceData(JNIEnv* pEnv,
                                                                                 jobject /*thiz*/,
                                                                                 jbyteArray key,
                                                                                 jbyteArray value) {
    // JNI does not accept a null array in these calls, so a null key or value becomes a null
    // pointer of length 0.
    const jsize nKeyLen = key != nullptr ? pEnv->GetArrayLength(key) : 0;
    const jsize nValueLen = value != nullptr ? pEnv->GetArrayLength(value) : 0;
    jbyte* pKey = key != nullptr ? pEnv->GetByteArrayElements(key, nullptr) : nullptr;
    jbyte* pValue = value != nullptr ? pEnv->GetByteArrayElements(value, nullptr) : nullptr;
    // Tells a null array, which is accepted, from one whose elements the VM could not provide, for
    // which nothing is stored.
    const bool bKeyOk = key == nullptr || pKey != nullptr;
    const bool bValueOk = value == nullptr || pValue != nullptr;
    if (bKeyOk && bValueOk) {
        // No C++ exception may cross into the VM.
        try {
            g_pSrvEnv->SetDeviceData(reinterpret_cast<const char*>(pKey), nKeyLen,
                                     reinterpret_cast<const char*>(pValue), nValueLen);
        } catch (const std::bad_alloc&) {
            // The allocations come before the copy into the field, so the field keeps its former
            // text.
            PlatformLog("SetDeviceData: out of memory, value of %d bytes dropped",
                        static_cast<int>(nValueLen));
        }
    }
    // Reached also when the store was skipped or ran out of memory, so an array that was obtained
    // is released on those paths too.
    if (pKey != nullptr) pEnv->ReleaseByteArrayElements(key, pKey, JNI_ABORT);
    if (pValue != nullptr) pEnv->ReleaseByteArrayElements(value, pValue, JNI_ABORT);
}
