#pragma once
// The one record every server exchange consults: the server address and port, the data the
// host activity delivers about the device and the application, the login token, and the
// text cipher keyed with the key shared with the server. g_SrvEnv exists from library load
// to process exit and is never destroyed, since a detached worker may still use its cipher
// while the exit handlers run; everything reaches it through g_pSrvEnv.
#include <cstdint>
#include <mutex>

class CAESEncrypt;

class CServerEnv {
public:
    // Server address, port and key from the build's defaults, overridden by the environment
    // variables TOLVEX_SERVER_IP, TOLVEX_SERVER_PORT and TOLVEX_CIPHER_KEY when they hold
    // valid values.
    CServerEnv();
    ~CServerEnv();
    CServerEnv(const CServerEnv&) = delete;
    CServerEnv& operator=(const CServerEnv&) = delete;

    // Stores one device value delivered by the host. Key and value are raw bytes without a
    // terminator; each text ends at its first zero byte. A key outside the known set stores
    // nothing; a value longer than its field is cut to the field's room at a character
    // boundary.
    void SetDeviceData(const char* pKey, int32_t nKeyLen, const char* pValue, int32_t nValueLen);

    char m_szServerIP[21];
    int32_t m_nServerPort;
    char m_szStatisID[51];
    char m_szLoginToken[21];
    char m_szDeviceInfo[21];
    char m_szBuildVersion[21];
    char m_szBuildModel[21];
    char m_szLanguage[21];
    char m_szAppVersionName[21];
    char m_szAppVersionCode[21];
    char m_szGcmRegID[250];
    CAESEncrypt* m_pAESEncrypt;

    // Calls on the shared cipher must not overlap: hold this from the call until its
    // result text has been copied.
    std::mutex m_mutexAES;
};

extern CServerEnv& g_SrvEnv;
extern CServerEnv* const g_pSrvEnv;
