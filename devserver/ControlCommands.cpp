#include "devserver/ControlCommands.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

#include "control/ControlGrammar.h"
#include "control/ControlText.h"
#include "devserver/DataFile.h"

namespace {

using Words = std::vector<std::string>;

// A refused command: its reason is the reply's.
class CRefusal : public std::runtime_error {
public:
    explicit CRefusal(const std::string& strReason) : std::runtime_error(strReason) {}
};

// Numbers, codes and texts have passed the grammar's check by now.
int64_t Whole(const std::string& strWord) {
    return std::strtoll(strWord.c_str(), nullptr, 10);
}

std::string Unescaped(const std::string& strWord) {
    std::string strText;
    std::string strError;
    if (!UnescapeControlWord(strWord, strText, strError)) throw CRefusal(strError);
    return strText;
}

std::string AddRequest(CDevServer& server, const std::string& strUserID, const Words& vtArgs) {
    const std::string strTelNum = Unescaped(vtArgs[0]);
    const auto nMinutesAgo = static_cast<int>(Whole(vtArgs[1]));
    const std::string strKey = server.Model().AddPendingRequest(strUserID, strTelNum, nMinutesAgo);
    if (strKey.empty()) throw CRefusal("no account " + strUserID);
    return "ok " + strKey;
}

std::string Complete(CDevServer& server, const std::string& strUserID, const Words& vtArgs) {
    const std::string strKey = Unescaped(vtArgs[0]);
    bool bDone = false;
    server.Model().EditAccount(
        strUserID, [&](CDevAccount& account) { bDone = CompletePending(account, strKey); });
    if (!bDone)
        throw CRefusal("no pending request " + EscapeControlText(strKey) + " of " + strUserID);
    return "ok";
}

std::string Set(CDevServer& server, const std::string& strUserID, const Words& vtArgs) {
    const std::string strValue = Unescaped(vtArgs[1]);
    std::string strError;
    bool bSet = false;
    server.Model().EditAccount(strUserID, [&](CDevAccount& account) {
        bSet = SetAccountField(account, vtArgs[0], strValue, strError);
    });
    if (!bSet) throw CRefusal(EscapeControlText(strError));
    return "ok";
}

std::string Fault(CDevServer& server, const std::string&, const Words& vtArgs) {
    const std::string& strCode = vtArgs[0];
    if (!CRequestHandler::KnowsCode(strCode))
        throw CRefusal("the server answers no code " + strCode);
    const std::string& strAction = vtArgs[1];
    const size_t nFixed = strAction == "delay" || strAction == "reply" ? 3 : 2;
    CDevScript script;
    if (strAction == "close") {
        script = CDevScript::CloseWithoutReply();
    } else if (strAction == "hold") {
        script = CDevScript::HoldOpen();
    } else if (strAction == "oversize") {
        script = CDevScript::Oversize(CDevScript().nBytes);
    } else if (strAction == "garbage") {
        script = CDevScript::Garbage();
    } else if (strAction == "delay") {
        script = CDevScript::Delay(static_cast<int>(Whole(vtArgs[2])));
    } else {
        script = CDevScript::Reply(Unescaped(vtArgs[2]));
    }
    if (vtArgs.size() > nFixed) script = script.Times(static_cast<int>(Whole(vtArgs[nFixed])));
    server.Script(strCode, script);
    return "ok";
}

// The application's own clock, so what the model stamps is as old there as here.
std::string SetClock(CDevServer& server, const std::string&, const Words& vtArgs) {
    server.Model().SetNow(Whole(vtArgs[0]));
    return "ok";
}

std::string ClearFaults(CDevServer& server, const std::string&, const Words&) {
    server.ClearScripts();
    return "ok";
}

std::string Requests(CDevServer& server, const std::string&, const Words& vtArgs) {
    return "ok " + std::to_string(server.RequestCount(vtArgs[0]));
}

std::string Request(CDevServer& server, const std::string&, const Words& vtArgs) {
    const std::string& strCode = vtArgs[0];
    const auto nIndex = static_cast<size_t>(Whole(vtArgs[1]));
    const size_t nCount = server.RequestCount(strCode);
    if (nIndex >= nCount) {
        throw CRefusal("no request " + std::to_string(nIndex) + " of " + strCode + " (" +
                       std::to_string(nCount) + " received)");
    }
    const std::optional<CDevRequestRecord> record = server.RequestOfCode(strCode, nIndex);
    if (!record) {
        throw CRefusal("request " + std::to_string(nIndex) + " of " + strCode +
                       " is no longer kept (the server keeps only its newest requests)");
    }
    const std::string strText = EscapeControlText(record->strText);
    return strText.empty() ? "ok" : "ok " + strText;
}

using Runner = std::string (*)(CDevServer& server, const std::string& strUserID,
                               const Words& vtArgs);

// What runs each command of the grammar.
const std::map<std::string, Runner>& Runners() {
    static const std::map<std::string, Runner> runners = {
        {"add-request", AddRequest},
        {"complete", Complete},
        {"set", Set},
        {"fault", Fault},
        {"clear-faults", ClearFaults},
        {"requests", Requests},
        {"request", Request},
        {"clock", SetClock},
    };
    return runners;
}

// The account a command works on: the one "--user ID" named, or the model's first.
std::string ChosenAccount(CServiceModel& model, const std::string& strNamed) {
    const std::vector<std::string> vtUserIDs = model.UserIDs();
    if (!strNamed.empty()) {
        if (std::find(vtUserIDs.begin(), vtUserIDs.end(), strNamed) == vtUserIDs.end())
            throw CRefusal("no account " + EscapeControlText(strNamed));
        return strNamed;
    }
    if (vtUserIDs.empty()) throw CRefusal("the data file has no account");
    return vtUserIDs.front();
}

std::string Run(CDevServer& server, const std::string& strLine) {
    CControlLine line;
    if (std::string strReason = CheckControlLine(strLine, line); !strReason.empty())
        throw CRefusal(strReason);
    const std::string strUserID =
        line.pCommand->bAccount ? ChosenAccount(server.Model(), line.strUserID) : std::string();
    return Runners().at(line.pCommand->pszWord)(server, strUserID, line.vtArgs);
}

}  // namespace

std::string RunControlCommand(CDevServer& server, const std::string& strLine) {
    std::string strReply;
    try {
        strReply = Run(server, strLine);
    } catch (const CRefusal& refusal) {
        strReply = std::string("error: ") + refusal.what();
    }
    // The reading commands are a flow's polling, not something it did.
    const std::string strWord = strLine.substr(0, strLine.find(' '));
    if (strWord != "requests" && strWord != "request")
        server.Log("devserver: control: " + strLine + " -> " + strReply);
    return strReply;
}
