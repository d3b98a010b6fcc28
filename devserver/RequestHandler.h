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
struct DevRequestRecord {
    std::string raw;   // the bytes as received
    std::string code;  // operation code: the text before the first "&"
    // The request in plain form: for an encrypted operation the code, "&" and the decrypted
    // body without its padding; otherwise the raw text.
    std::string text;
    bool decrypted = false;  // an encrypted body was decrypted
    std::string reply;       // what the server sent back; empty when nothing
    size_t indexOfCode = 0;  // requests of its code received before it (set by the server)
};

// Refusing result codes of the development server.
inline constexpr const char* kResultMalformed = "9001";
inline constexpr const char* kResultBadToken = "9002";
inline constexpr const char* kResultUnknownCode = "9003";
inline constexpr const char* kResultRefused = "9004";

class RequestHandler {
public:
    using LogFn = std::function<void(const std::string&)>;

    RequestHandler(ServiceModel& model, const DevCipher& cipher, LogFn log);

    DevRequestRecord Decode(const std::string& raw) const;
    std::string Answer(const DevRequestRecord& record);

    // True when a request text looks whole, so the server need not wait for more bytes.
    static bool LooksComplete(const std::string& raw);
    // True for the operation codes the server answers.
    static bool KnowsCode(const std::string& code);

private:
    std::string Refuse(const std::string& code, const char* result, const std::string& reason);
    std::string AnswerVersion(const std::vector<std::string>& fields);
    std::string AnswerLogin(const std::vector<std::string>& fields);
    std::string AnswerTime(const std::vector<std::string>& fields);
    std::string AnswerAccount(const std::string& code, const std::vector<std::string>& fields);

    ServiceModel& m_model;
    const DevCipher& m_cipher;
    LogFn m_log;
};
