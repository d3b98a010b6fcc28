#pragma once
// The statistics logs: play log ("8001" to "8005"), multi-game log ("8006") and
// transaction log ("8101"), each led by the statistics identifier of g_SrvEnv and sent in
// one exchange. The texts accumulate until ClearPlayLog.
#include <string>
#include <vector>

#include "protocol/BaseProcess.h"
#include "protocol/BasicInfo.h"
#include "protocol/MultiGameLog.h"
#include "protocol/PlayLog.h"

class CStatisProcess : public CBaseProcess, public CBasicInfo {
public:
    // The caller sets m_strCommand and the play log's values 1 to 3 first. Each send returns
    // true when a reply arrived; texts holding "&" or "^" are refused before anything is
    // sent (false, with m_strStatisError saying why).
    bool SendPlayLog();
    bool SendMultiGameLog();
    bool SendTransactionLog(const char* pszValue1, const char* pszValue2);

    void ClearPlayLog();
    void AddChar(const char* pszText);
    void AddItem(int32_t nFlag, const char* pszText);
    void AddItem(const char* pszText);
    std::string fillItems(std::vector<std::string> vtItems);

    const char* SerializeResult();
    bool DoParse();

    CPlayLog m_PlayLog;
    CMultiGameLog m_MultiGameLog;
    std::string m_strTransStatisID;
    std::string m_strTransValue1;
    std::string m_strTransValue2;
    std::string m_strStatisResult;
    std::string m_strStatisResultText;
    std::string m_strStatisRequest;
    std::string m_strStatisError;
    std::vector<std::string> m_vtItemFirst;
    std::vector<std::string> m_vtItemSecond;
    std::vector<std::string> m_vtItemThird;

private:
    bool Send();
    // The log's texts in the order the request carries them.
    std::vector<const std::string*> Fields();
};
