#include "devserver/RequestHandler.h"

#include <algorithm>
#include <cstdio>

#include "devserver/PasswordHash.h"

namespace {

// Field counts include the empty field behind a trailing "&".
struct COpShape {
    const char* pszCode;
    size_t nFields;
    bool bTrailing;
    bool bEncrypted;
};

constexpr COpShape kShapes[] = {
    {"0001", 3, false, false}, {"0201", 5, true, true},   {"0202", 5, true, false},
    {"0204", 5, true, false},  {"0205", 5, true, false},  {"0206", 5, true, false},
    {"0207", 6, true, true},   {"0208", 6, true, true},   {"0209", 6, true, true},
    {"0210", 5, true, false},  {"0299", 4, true, false},  {"8001", 16, true, false},
    {"8002", 16, true, false}, {"8003", 16, true, false}, {"8004", 16, true, false},
    {"8005", 16, true, false}, {"8006", 12, true, false}, {"8101", 6, true, false},
};

const COpShape* FindShape(const std::string& strCode) {
    for (const COpShape& shape : kShapes)
        if (strCode == shape.pszCode) return &shape;
    return nullptr;
}

std::vector<std::string> Split(const std::string& strText, char cSep) {
    std::vector<std::string> vtFields;
    size_t nStart = 0;
    for (;;) {
        const size_t nPos = strText.find(cSep, nStart);
        if (nPos == std::string::npos) break;
        vtFields.push_back(strText.substr(nStart, nPos - nStart));
        nStart = nPos + 1;
    }
    vtFields.push_back(strText.substr(nStart));
    return vtFields;
}

std::string Digits(const std::string& strText) {
    std::string strDigits;
    for (char c : strText)
        if (c >= '0' && c <= '9') strDigits += c;
    return strDigits;
}

std::string ListReply(const std::vector<std::string>& vtItems) {
    if (vtItems.empty()) return "9907&no data";
    std::string strReply = "0000&ok";
    for (const std::string& strItem : vtItems) strReply += "&" + strItem;
    return strReply;
}

}  // namespace

CRequestHandler::CRequestHandler(CServiceModel& model, const CDevCipher& cipher, LogFn log)
    : m_model(model), m_cipher(cipher), m_log(std::move(log)) {}

bool CRequestHandler::LooksComplete(const std::string& strRaw) {
    const size_t nAmp = strRaw.find('&');
    if (nAmp == std::string::npos) return false;
    const COpShape* pShape = FindShape(strRaw.substr(0, nAmp));
    if (pShape == nullptr || !pShape->bTrailing) return false;  // nothing marks their end
    if (pShape->bEncrypted) {
        const size_t nHex = strRaw.size() - nAmp - 1;
        return nHex > 0 && nHex % 32 == 0;
    }
    const auto nSeparators = static_cast<size_t>(std::count(strRaw.begin(), strRaw.end(), '&'));
    return strRaw.back() == '&' && nSeparators + 1 >= pShape->nFields;
}

bool CRequestHandler::KnowsCode(const std::string& strCode) {
    return FindShape(strCode) != nullptr;
}

CDevRequestRecord CRequestHandler::Decode(const std::string& strRaw) const {
    CDevRequestRecord record;
    record.strRaw = strRaw;
    record.strText = strRaw;
    const size_t nAmp = strRaw.find('&');
    record.strCode = strRaw.substr(0, nAmp);
    const COpShape* pShape = FindShape(record.strCode);
    std::string strBody;
    if (pShape != nullptr && pShape->bEncrypted && nAmp != std::string::npos &&
        m_cipher.DecryptHex(strRaw.substr(nAmp + 1), strBody)) {
        strBody.erase(strBody.find_last_not_of(' ') + 1);
        record.strText = record.strCode + "&" + strBody;
        record.bDecrypted = true;
    }
    return record;
}

std::string CRequestHandler::Refuse(const std::string& strCode, const char* pszResult,
                                    const std::string& strReason) {
    m_log("devserver: " + strCode + " refused with " + pszResult + ": " + strReason);
    return std::string(pszResult) + "&" + strReason;
}

std::string CRequestHandler::Answer(const CDevRequestRecord& record) {
    const std::string& strCode = record.strCode;
    const COpShape* pShape = FindShape(strCode);
    if (pShape == nullptr) return Refuse(strCode, kResultUnknownCode, "unknown operation code");
    if (pShape->bEncrypted && !record.bDecrypted)
        return Refuse(strCode, kResultMalformed, "encrypted body cannot be decrypted");
    const std::string& strText = record.strText;
    if (pShape->bTrailing && strText.back() != '&')
        return Refuse(strCode, kResultMalformed, "missing trailing &");
    const std::vector<std::string> vtFields = Split(strText, '&');
    if (vtFields.size() != pShape->nFields) {
        return Refuse(strCode, kResultMalformed,
                      "wrong field count " + std::to_string(vtFields.size()) + ", expected " +
                          std::to_string(pShape->nFields));
    }
    if (vtFields[1] != "0000") return Refuse(strCode, kResultMalformed, "field 1 is not 0000");

    if (strCode == "0001") return AnswerVersion(vtFields);
    if (strCode == "0201") return AnswerLogin(vtFields);
    if (strCode == "0299") return AnswerTime(vtFields);
    if (strCode[0] == '8') return "0000&ok";  // statistics logs are only acknowledged
    return AnswerAccount(strCode, vtFields);
}

std::string CRequestHandler::AnswerVersion(const std::vector<std::string>& vtFields) {
    if (m_model.Maintenance()) return "9999&maintenance";
    const std::vector<std::string> vtVersions = m_model.Versions();
    const bool bCurrent =
        std::find(vtVersions.begin(), vtVersions.end(), vtFields[2]) != vtVersions.end();
    return bCurrent ? "0000&ok&1" : "0000&ok&0";
}

std::string CRequestHandler::AnswerLogin(const std::vector<std::string>& vtFields) {
    const std::string& strUserID = vtFields[2];
    // The hash check is slow on purpose; it runs outside the model's lock.
    const std::optional<CDevAccount> account = m_model.Account(strUserID);
    if (!account) {
        m_log("devserver: 0201 refused with 0001: unknown user id");
        return "0001&unknown user id";
    }
    if (!CheckPassword(vtFields[3], account->strPasswordHash)) {
        m_log("devserver: 0201 refused with 0002: wrong password for " + strUserID);
        return "0002&wrong password";
    }
    const std::string strToken = m_model.NewLoginToken();
    std::string strReply;
    m_model.EditAccount(strUserID, [&](CDevAccount& edited) {
        edited.strLoginToken = strToken;
        strReply = "0000&ok&" + m_model.ServerTime() + "&" + strToken + "&" +
                   edited.strPopupPrefix + "&" + edited.strPopupIndex;
    });
    m_log("devserver: 0201 " + strUserID + " logged in");
    return strReply;
}

std::string CRequestHandler::AnswerTime(const std::vector<std::string>& vtFields) {
    if (!m_model.EditAccount(vtFields[2], [](CDevAccount&) {}))
        return Refuse("0299", kResultBadToken, "unknown user id");
    return "0000&ok&" + m_model.ServerTime();
}

std::string CRequestHandler::AnswerAccount(const std::string& strCode,
                                           const std::vector<std::string>& vtFields) {
    const std::string& strToken = vtFields[3];
    std::string strReply;
    std::string strRefusal;
    bool bTokenOk = false;
    m_model.EditAccount(vtFields[2], [&](CDevAccount& account) {
        bTokenOk = !account.strLoginToken.empty() && account.strLoginToken == strToken;
        if (!bTokenOk) return;
        if (strCode == "0202") {
            char sz[256];
            std::snprintf(sz, sizeof(sz), "0000&ok&%d&%lld&%s&%zu&%lld&%d&%d&%d", account.nState,
                          static_cast<long long>(account.nMoney), account.strTransferNum.c_str(),
                          account.vtPending.size(), static_cast<long long>(account.nRemainDBCount),
                          account.nNotiLimitCount, account.nPassLimitTime, account.nThreadInterval);
            strReply = sz;
        } else if (strCode == "0204") {
            strReply = ListReply(account.vtTransferNums);
        } else if (strCode == "0205" || strCode == "0206") {
            std::vector<std::string> vtItems;
            for (const CDevCallRequest& request :
                 strCode == "0205" ? account.vtPending : account.vtCompleted) {
                vtItems.push_back(request.strKey + "^" + m_model.RequestDate(request) + "^" +
                                  m_model.RequestTime(request) + "^" + request.strTelNum + "^" +
                                  std::to_string(m_model.PassMinutes(request)));
            }
            strReply = ListReply(vtItems);
        } else if (strCode == "0207") {
            if (vtFields[4] != "0" && vtFields[4] != "1") {
                strRefusal = "service state must be 0 or 1";
                return;
            }
            account.nState = vtFields[4] == "1" ? 1 : 0;
            strReply = "0000&ok";
        } else if (strCode == "0208") {
            const auto it = std::find_if(
                account.vtTransferNums.begin(), account.vtTransferNums.end(),
                [&](const std::string& strNum) { return Digits(strNum) == vtFields[4]; });
            if (vtFields[4].empty() || it == account.vtTransferNums.end()) {
                strRefusal = "transfer number not allowed";
                return;
            }
            account.strTransferNum = *it;
            strReply = "0000&ok";
        } else if (strCode == "0209") {
            if (!CompletePending(account, vtFields[4])) {
                strRefusal = "unknown call request key";
                return;
            }
            strReply = "0000&ok";
        } else {  // "0210"
            strReply = "0000&ok&" + std::to_string(account.nPromoteCount);
        }
    });
    if (!bTokenOk) return Refuse(strCode, kResultBadToken, "unknown user id or login token");
    if (!strRefusal.empty()) return Refuse(strCode, kResultRefused, strRefusal);
    return strReply;
}
