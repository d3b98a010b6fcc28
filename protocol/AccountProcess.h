#pragma once
// The account service: login, the queries behind the service screen and the three changes
// the operator makes. Each operation stores its arguments, builds the request (the login
// and the changes with an encrypted body), runs one exchange and parses the reply into
// the records of CUserData.
#include <string>

#include "protocol/BaseProcess.h"
#include "protocol/UserData.h"

class CAccountProcess : public CBaseProcess, public CUserData {
public:
    // A plain body longer than this does not fit the 999 hex characters of a request.
    static constexpr size_t sm_nMaxPlainBody = 496;

    // Each returns true when a reply arrived. Arguments holding "&" or "^", or an
    // encrypted body over sm_nMaxPlainBody bytes, are refused before anything is sent:
    // false, with m_strErrorText saying why.
    bool UserQuery(const char* pszUserID, const char* pszPassword);
    bool QueryState(const char* pszUserID, const char* pszLoginToken);
    bool QueryTransferNumList(const char* pszUserID, const char* pszLoginToken);
    bool QueryReqConfNoProcess(const char* pszUserID, const char* pszLoginToken);
    bool QueryReqConfComplete(const char* pszUserID, const char* pszLoginToken);
    bool ChangeProgState(const char* pszUserID, const char* pszLoginToken, const char* pszState);
    bool ChangeTransferNum(const char* pszUserID, const char* pszLoginToken,
                           const char* pszTransferNum);
    bool ChangeReqConf(const char* pszUserID, const char* pszLoginToken, const char* pszReqKey);
    bool QueryStatisCount(const char* pszUserID, const char* pszLoginToken);
    bool QueryTime(const char* pszUserID);

    const char* SerializeResult();
    bool DoParse();
    void Clear();

    bool transferNumParse(CUserTransferNum& record, const std::string& strText);
    bool reqConfParse(CUserReqConf& record, const std::string& strText);

    std::string m_strProgState;
    std::string m_strTransferNum;
    std::string m_strReqConfKey;

private:
    bool Run(const char* pszCode);
    // Run for the operations that send the user id and the login token.
    bool RunWithToken(const char* pszCode, const char* pszUserID, const char* pszLoginToken);
    // The plain body of an encrypted operation into strBody, empty for the plain ones. It
    // may hold the password, so it is built in one allocation (a buffer that grows leaves a
    // copy in the block it gives up) and the caller wipes it.
    void PlainBody(std::string& strBody) const;
    // Its length, counted without building it.
    size_t PlainBodyLength() const;
    // The fields the plain body carries after "0000", in order; how many (0 when plain).
    size_t BodyFields(const std::string* pFields[3]) const;
    const std::string* ThirdArgument() const;
    void ParseList(std::vector<CUserReqConf>& vtList);
};
