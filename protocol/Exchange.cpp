/*
 * Sends one request over a socket of its own, splits the reply into the header record, and tests
 * request fields for the separators.
 */
#include "protocol/Exchange.h"

#include "net/SocketProcess.h"
#include "protocol/ServerEnv.h"

bool ExchangeRequest(const std::string& strRequest, CBasicInfo& header, std::string& strErrorText) {
    CSocketProcess socket(g_pSrvEnv->m_szServerIP, g_pSrvEnv->m_nServerPort);
    char szReply[kReplyBufferSize] = {};
    if (!socket.SendAndRecv(szReply, strRequest.c_str(), sizeof(szReply))) {
        // header is not touched here, so it still holds the fields of the previous reply.
        strErrorText = socket.m_szError;
        return false;
    }
    header.DoParse(szReply);
    return true;
}

bool FieldsAreClean(std::initializer_list<const std::string*> fields) {
    for (const std::string* pField : fields)
        if (pField->find_first_of("&^") != std::string::npos) return false;
    return true;
}
