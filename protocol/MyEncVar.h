#pragma once
// Keeps a value in memory only as the hex cipher text of the shared text cipher of
// g_SrvEnv. Holds plain values of up to 112 bytes; a longer one is not stored and leaves
// the variable empty. Cipher errors pass to the caller as the cipher throws them; an empty
// variable fails to read with "Decrypt exception 2".
#include <cstdint>
#include <string>

class CMyEncVar {
public:
    CMyEncVar();
    explicit CMyEncVar(const char* pszText);
    explicit CMyEncVar(int32_t nValue);

    void SetData(const char* pszText);
    void SetData(int32_t nValue);
    CMyEncVar& operator=(const char* pszText);
    CMyEncVar& operator=(int32_t nValue);

    // The decrypted value, padding spaces included.
    std::string GetString() const;
    int32_t GetInt() const;

private:
    char m_szData[256];
};
