#pragma once
// The request/reply record every operation object begins with.
#include <string>

class CBaseProcess {
public:
    std::string m_strCommand;     // operation code of the request
    std::string m_strResultCode;  // field 0 of the last reply
    std::string m_strResultText;  // field 1 of the last reply
    std::string m_strRequest;     // request text built by SerializeResult
    std::string m_strErrorText;   // error text of the last failed exchange
};
