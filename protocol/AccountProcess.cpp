/*
 * Runs the account operations against the server, each identified by a four-digit command code. A
 * public call stores its arguments in members and goes through Run, which checks the fields,
 * builds the request, exchanges it and parses the reply into members. Codes fall into two groups:
 * plain ones send their fields readable, encrypted ones send the code followed by an encrypted
 * body. Request and reply share the object's members, so an operation's results must be read
 * before the next one overwrites them.
 */
#include "protocol/AccountProcess.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include "crypto/AESEncrypt.h"
#include "platform/log/PlatformLog.h"
#include "protocol/Exchange.h"
#include "protocol/ServerEnv.h"
#include "util/MyFormat.h"
#include "util/SecureZero.h"

namespace {

// These codes carry no password or changed value, just the user ID and, except for "0299", the
// login token.
bool IsPlainCode(const std::string& strCode) {
    return strCode == "0202" || strCode == "0204" || strCode == "0205" || strCode == "0206" ||
           strCode == "0210" || strCode == "0299";
}

// A code belongs in exactly one of the two groups; SerializeResult builds nothing for a code in
// neither.
bool IsEncryptedCode(const std::string& strCode) {
    return strCode == "0201" || strCode == "0207" || strCode == "0208" || strCode == "0209";
}

}  // namespace

// The arguments must not be null, since they are assigned to std::string members as C strings.
bool CAccountProcess::UserQuery(const char* pszUserID, const char* pszPassword) {
    m_strUserID = pszUserID;
    m_strUserPass = pszPassword;
    return Run("0201");
}

bool CAccountProcess::QueryState(const char* pszUserID, const char* pszLoginToken) {
    return RunWithToken("0202", pszUserID, pszLoginToken);
}

bool CAccountProcess::QueryTransferNumList(const char* pszUserID, const char* pszLoginToken) {
    return RunWithToken("0204", pszUserID, pszLoginToken);
}

bool CAccountProcess::QueryReqConfNoProcess(const char* pszUserID, const char* pszLoginToken) {
    return RunWithToken("0205", pszUserID, pszLoginToken);
}

bool CAccountProcess::QueryReqConfComplete(const char* pszUserID, const char* pszLoginToken) {
    return RunWithToken("0206", pszUserID, pszLoginToken);
}

bool CAccountProcess::ChangeProgState(const char* pszUserID, const char* pszLoginToken,
                                      const char* pszState) {
    // Stored before the run, because ThirdArgument picks this member up by command code when the
    // body is built.
    m_strProgState = pszState;
    return RunWithToken("0207", pszUserID, pszLoginToken);
}

bool CAccountProcess::ChangeTransferNum(const char* pszUserID, const char* pszLoginToken,
                                        const char* pszTransferNum) {
    m_strTransferNum = pszTransferNum;
    return RunWithToken("0208", pszUserID, pszLoginToken);
}

bool CAccountProcess::ChangeReqConf(const char* pszUserID, const char* pszLoginToken,
                                    const char* pszReqKey) {
    m_strReqConfKey = pszReqKey;
    return RunWithToken("0209", pszUserID, pszLoginToken);
}

bool CAccountProcess::QueryStatisCount(const char* pszUserID, const char* pszLoginToken) {
    return RunWithToken("0210", pszUserID, pszLoginToken);
}

// Sends no token; one kept from an earlier login stays in its member and is neither checked nor
// sent.
bool CAccountProcess::QueryTime(const char* pszUserID) {
    m_strUserID = pszUserID;
    return Run("0299");
}

bool CAccountProcess::RunWithToken(const char* pszCode, const char* pszUserID,
                                   const char* pszLoginToken) {
    m_strUserID = pszUserID;
    m_strLoginToken = pszLoginToken;
    return Run(pszCode);
}

// Returns true once the exchange succeeded, even if the server answered with an error: the result
// of DoParse is dropped, so callers must look at m_strResultCode. False means that a check or the
// exchange failed, with the reason in m_strErrorText.
bool CAccountProcess::Run(const char* pszCode) {
    m_strCommand = pszCode;
    // Only the fields this operation sends are checked.
    const std::string* pThird = ThirdArgument();
    // An empty string stands in for a field the operation does not send, so a stale member cannot
    // make the check fail.
    const std::string strNone;
    const bool bClean =
        m_strCommand == "0201"
            ? FieldsAreClean({&m_strUserID, &m_strUserPass})
            : FieldsAreClean({&m_strUserID, m_strCommand == "0299" ? &strNone : &m_strLoginToken,
                              pThird != nullptr ? pThird : &strNone});
    if (!bClean) {
        m_strErrorText = kFieldErrorText;
        return false;
    }
    // Checked before serializing, which would otherwise build a request with an empty encrypted
    // part. Plain codes have length 0 here and pass.
    if (PlainBodyLength() > sm_nMaxPlainBody) {
        m_strErrorText = kLengthErrorText;
        return false;
    }
    if (!ExchangeRequest(SerializeResult(), *this, m_strErrorText)) return false;
    DoParse();
    return true;
}

// The one value that a change operation sends after user ID and token; null for the other codes.
const std::string* CAccountProcess::ThirdArgument() const {
    if (m_strCommand == "0207") return &m_strProgState;
    if (m_strCommand == "0208") return &m_strTransferNum;
    if (m_strCommand == "0209") return &m_strReqConfKey;
    return nullptr;
}

// Single source for which fields an encrypted body holds and in what order, so the measured length
// and the built body cannot drift apart. The pointers refer to members and are not owned. Returns
// 0 for plain codes and leaves pFields untouched.
size_t CAccountProcess::BodyFields(const std::string* pFields[3]) const {
    if (!IsEncryptedCode(m_strCommand)) return 0;
    pFields[0] = &m_strUserID;
    if (m_strCommand == "0201") {
        pFields[1] = &m_strUserPass;
        return 2;
    }
    pFields[1] = &m_strLoginToken;
    // Not null here: the encrypted codes left after "0201" are the three that ThirdArgument knows.
    pFields[2] = ThirdArgument();
    return 3;
}

// Computes the size without assembling the text. A login with user "bob" and password "secret"
// gives 5 + 4 + 7 = 16, for "0000&bob&secret&".
size_t CAccountProcess::PlainBodyLength() const {
    const std::string* pFields[3] = {};
    const size_t nFields = BodyFields(pFields);
    if (nFields == 0) return 0;
    size_t nLength = 5;  // "0000&"
    for (size_t i = 0; i < nFields; ++i) nLength += pFields[i]->size() + 1;
    return nLength;
}

void CAccountProcess::PlainBody(std::string& strBody) const {
    strBody.clear();
    const std::string* pFields[3] = {};
    const size_t nFields = BodyFields(pFields);
    if (nFields == 0) return;
    // Reserving the exact length keeps the appends from reallocating, which could leave part of a
    // password in a freed buffer that the later wipe never reaches.
    strBody.reserve(PlainBodyLength());
    strBody += "0000&";
    for (size_t i = 0; i < nFields; ++i) {
        strBody += *pFields[i];
        strBody += '&';
    }
}

// Returns a pointer into m_strRequest, valid until that string next changes. An unknown code
// leaves the previous request text as it was.
const char* CAccountProcess::SerializeResult() {
    if (m_strCommand.size() != 4 || !(IsPlainCode(m_strCommand) || IsEncryptedCode(m_strCommand)))
        return m_strRequest.c_str();
    m_strRequest.clear();
    if (IsPlainCode(m_strCommand)) {
        m_strRequest = m_strCommand + "&0000&" + m_strUserID + "&";
        if (m_strCommand != "0299") m_strRequest += m_strLoginToken + "&";
        return m_strRequest.c_str();
    }

    std::string strBody;
    PlainBody(strBody);
    // Zeroed so that it reads as an empty string if encryption is skipped or throws; the request
    // is then just the code and "&". It holds at most 999 characters plus the terminator.
    char szHex[1000] = {};
    if (strBody.size() > sm_nMaxPlainBody) {
        // Its hex text would not fit; the encrypted part stays empty.
        PlatformLog("CAccountProcess::SerializeResult body too long(%d)",
                    static_cast<int>(strBody.size()));
    } else {
        // The cipher object is shared through g_pSrvEnv, so the lock covers both the encryption
        // and the copying of its result into szHex.
        std::lock_guard lock(g_pSrvEnv->m_mutexAES);
        try {
            std::snprintf(szHex, sizeof(szHex), "%s",
                          g_pSrvEnv->m_pAESEncrypt->Encrypt(strBody.c_str()));
        } catch (const char* pszError) {
            PlatformLog("CAccountProcess::SerializeResult exception(%s)", pszError);
        } catch (const std::exception& e) {
            PlatformLog("CAccountProcess::SerializeResult exception(%s)", e.what());
        } catch (...) {
            PlatformLog("CAccountProcess::SerializeResult exception");
        }
    }
    // The plain body holds the password of a login: no copy of it outlives the request.
    SecureZero(strBody);
    // The code stays outside the encrypted part, in readable form.
    m_strRequest = m_strCommand + "&" + szHex;
    return m_strRequest.c_str();
}

// Fields 0 and 1 are the result code and text; the operation's data starts at field 2. With any
// code but "0000" the data members keep their earlier values.
bool CAccountProcess::DoParse() {
    m_strResultCode = Field(0);
    m_strResultText = Field(1);
    if (m_strResultCode != "0000") return false;
    if (m_strCommand.size() != 4) return true;

    if (m_strCommand == "0201") {
        m_strServerTime = Field(2);
        m_strLoginToken = Field(3);
        m_strPopupPrefix = Field(4);
        m_strPopupIndex = Field(5);
    } else if (m_strCommand == "0202") {
        // The array order is the reply order: entry 0 takes field 2 and entry 7 takes field 9.
        std::string* const pStates[] = {
            &m_strNowStatus,     &m_strRemainPay,      &m_strCurTransferNum, &m_strReqConfCount,
            &m_strRemainDBCount, &m_strNotiLimitCount, &m_strPassLimitTime,  &m_strThreadInterval};
        for (size_t i = 0; i < std::size(pStates); ++i) *pStates[i] = Field(2 + i);
    } else if (m_strCommand == "0210") {
        m_strStatisCount = Field(2);
    } else if (m_strCommand == "0299") {
        m_strServerTime = Field(2);
    } else if (m_strCommand == "0204") {
        // Cleared first, so the list holds this reply's records alone. Empty fields and records
        // that fail to parse are skipped without failing the reply.
        m_vtTransferNum.clear();
        for (size_t i = 2; i < m_vtField.size(); ++i) {
            CUserTransferNum record;
            if (!m_vtField[i].empty() && transferNumParse(record, m_vtField[i]))
                m_vtTransferNum.push_back(record);
        }
    } else if (m_strCommand == "0205") {
        ParseList(m_vtReqConfNoProcess);
    } else if (m_strCommand == "0206") {
        ParseList(m_vtReqConfComplete);
    }
    return true;
}

// Shared by the two request lists, which differ just in the member they fill; the old content goes
// first.
void CAccountProcess::ParseList(std::vector<CUserReqConf>& vtList) {
    vtList.clear();
    for (size_t i = 2; i < m_vtField.size(); ++i) {
        CUserReqConf record;
        if (!m_vtField[i].empty() && reqConfParse(record, m_vtField[i])) vtList.push_back(record);
    }
}

// Resets only the popup values; the token, the result and the lists stay.
void CAccountProcess::Clear() {
    m_strPopupPrefix.clear();
    m_strPopupIndex.clear();
}

bool CAccountProcess::transferNumParse(CUserTransferNum& record, const std::string& strText) {
    std::vector<std::string> vtParts;
    if (!CMyFormat::Explode(vtParts, "^", strText, true)) return false;
    // Just the first "^" part is kept; further parts are ignored.
    record.m_strNumber = vtParts[0];
    return true;
}

bool CAccountProcess::reqConfParse(CUserReqConf& record, const std::string& strText) {
    std::vector<std::string> vtParts;
    if (!CMyFormat::Explode(vtParts, "^", strText, true)) return false;
    // Parts the record lacks read as empty.
    vtParts.resize(5);
    // The parts are positional, so this order must match the record's layout in the reply.
    record.m_strReqKey = vtParts[0];
    record.m_strReqDate = vtParts[1];
    record.m_strReqTime = vtParts[2];
    record.m_strTelNum = vtParts[3];
    record.m_strPassMin = vtParts[4];
    return true;
}
