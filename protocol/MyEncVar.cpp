/*
 * Encrypts texts and numbers into a fixed hex buffer and decrypts them again on each read. Numbers
 * travel as decimal text through the same two text methods, which take the shared cipher's lock.
 */
#include "protocol/MyEncVar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "crypto/AESEncrypt.h"
#include "protocol/ServerEnv.h"

CMyEncVar::CMyEncVar() {
    std::memset(m_szData, 0, sizeof(m_szData));
}

CMyEncVar::CMyEncVar(const char* pszText) : CMyEncVar() {
    SetData(pszText);
}

CMyEncVar::CMyEncVar(int32_t nValue) : CMyEncVar() {
    SetData(nValue);
}

void CMyEncVar::SetData(const char* pszText) {
    std::lock_guard lock(g_pSrvEnv->m_mutexAES);
    const char* pszHex = g_pSrvEnv->m_pAESEncrypt->Encrypt(pszText);
    // Longer cipher texts would not fit: store nothing rather than a cut value.
    if (std::strlen(pszHex) >= sizeof(m_szData)) {
        // 112 plain bytes give 224 hex characters; one byte more fills another 16-byte block, and
        // 256 characters leave no room for the terminator.
        std::memset(m_szData, 0, sizeof(m_szData));
        return;
    }
    std::snprintf(m_szData, sizeof(m_szData), "%s", pszHex);
}

void CMyEncVar::SetData(int32_t nValue) {
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%d", nValue);
    SetData(szText);
}

CMyEncVar& CMyEncVar::operator=(const char* pszText) {
    SetData(pszText);
    return *this;
}

CMyEncVar& CMyEncVar::operator=(int32_t nValue) {
    SetData(nValue);
    return *this;
}

std::string CMyEncVar::GetString() const {
    std::lock_guard lock(g_pSrvEnv->m_mutexAES);
    return g_pSrvEnv->m_pAESEncrypt->Decrypt(m_szData);
}

int32_t CMyEncVar::GetInt() const {
    // atoi stops at the first padding space, so "42" followed by spaces reads as 42.
    return std::atoi(GetString().c_str());
}
