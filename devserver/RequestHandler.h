#pragma once
// Decodes one request of the protocol, validates it and answers it from the service model.
// Malformed requests (wrong field counts, a missing trailing "&", an undecryptable body)
// and unknown tokens get a refusing result code and a log line.
#include <functional>
#include <string>
#include <vector>

#include "devserver/DevCipher.h"
#include "devserver/ServiceModel.h"

// One request as the server received it.
struct CDevRequestRecord {
    std::string strRaw;   // the bytes as received
    std::string strCode;  // operation code: the text before the first "&"
    // The request in plain form: for an encrypted operation the code, "&" and the decrypted
    // body without its padding; otherwise the raw text.
    std::string strText;
    bool bDecrypted = false;  // an encrypted body was decrypted
    std::string strReply;     // what the server sent back; empty when nothing
    size_t nIndexOfCode = 0;  // requests of its code received before it (set by the server)
};

// Refusing result codes of the development server.
inline constexpr const char* kResultMalformed = "9001";
inline constexpr const char* kResultBadToken = "9002";
inline constexpr const char* kResultUnknownCode = "9003";
inline constexpr const char* kResultRefused = "9004";

class CRequestHandler {
public:
    using LogFn = std::function<void(const std::string&)>;

    CRequestHandler(CServiceModel& model, const CDevCipher& cipher, LogFn log);

    CDevRequestRecord Decode(const std::string& strRaw) const;
    std::string Answer(const CDevRequestRecord& record);

    // True when a request text looks whole, so the server need not wait for more bytes.
    static bool LooksComplete(const std::string& strRaw);
    // True for the operation codes the server answers.
    static bool KnowsCode(const std::string& strCode);

private:
    std::string Refuse(const std::string& strCode, const char* pszResult,
                       const std::string& strReason);
    std::string AnswerVersion(const std::vector<std::string>& vtFields);
    std::string AnswerLogin(const std::vector<std::string>& vtFields);
    std::string AnswerTime(const std::vector<std::string>& vtFields);
    std::string AnswerAccount(const std::string& strCode, const std::vector<std::string>& vtFields);

    CServiceModel& m_model;
    const CDevCipher& m_cipher;
    LogFn m_log;
};
