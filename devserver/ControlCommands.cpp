#include "devserver/ControlCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "devserver/ControlText.h"
#include "devserver/DataFile.h"

namespace {

using Words = std::vector<std::string>;

constexpr int64_t kMaxTimes = 1000000;
constexpr int64_t kMaxDelayMilliSec = 600000;  // ten minutes
constexpr int64_t kMaxIndex = 999999999999;
constexpr int64_t kMaxClockSeconds = 253402300799;  // the last second of the year 9999

// A refused command: its reason is the reply's.
class CRefusal : public std::runtime_error {
public:
    explicit CRefusal(const std::string& strReason) : std::runtime_error(strReason) {}
};

int64_t Whole(const std::string& strWord, const char* pszName, int64_t nMin, int64_t nMax) {
    const bool bDigits =
        !strWord.empty() && strWord.size() <= 18 &&
        std::all_of(strWord.begin(), strWord.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int64_t n = bDigits ? std::strtoll(strWord.c_str(), nullptr, 10) : -1;
    if (!bDigits || n < nMin || n > nMax) {
        throw CRefusal(std::string(pszName) + " must be a whole number from " +
                       std::to_string(nMin) + " to " + std::to_string(nMax) + ", not " +
                       EscapeControlText(strWord));
    }
    return n;
}

std::string Unescaped(const std::string& strWord) {
    std::string strText;
    std::string strError;
    if (!UnescapeControlWord(strWord, strText, strError)) throw CRefusal(strError);
    return strText;
}

// Four digits: requests of any such code can be counted, even of codes nobody answers.
const std::string& OperationCode(const std::string& strWord) {
    if (strWord.size() != 4 ||
        !std::all_of(strWord.begin(), strWord.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw CRefusal("an operation code is four digits, not " + EscapeControlText(strWord));
    return strWord;
}

std::string AddRequest(CDevServer& server, const std::string& strUserID, const Words& vtArgs) {
    const std::string strTelNum = Unescaped(vtArgs[0]);
    // The number travels inside "&"-separated fields of "^"-separated parts.
    const bool bPlain = std::none_of(strTelNum.begin(), strTelNum.end(), [](char c) {
        return c == '&' || c == '^' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (strTelNum.empty() || !bPlain) {
        throw CRefusal("TEL must be a text without &, ^ or control characters, not " +
                       EscapeControlText(strTelNum));
    }
    const auto nMinutesAgo = static_cast<int>(Whole(vtArgs[1], "MINUTES_AGO", 0, kMaxMinutesAgo));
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
    const std::string& strCode = OperationCode(vtArgs[0]);
    if (!CRequestHandler::KnowsCode(strCode))
        throw CRefusal("the server answers no code " + strCode);
    const std::string& strAction = vtArgs[1];
    const bool bValued = strAction == "delay" || strAction == "reply";
    const size_t nFixed = bValued ? 3 : 2;
    if (vtArgs.size() < nFixed || vtArgs.size() > nFixed + 1) {
        throw CRefusal(
            "fault " + EscapeControlText(strAction) + " takes " +
            (bValued ? std::string(strAction == "delay" ? "MS" : "TEXT") + " and " : "") +
            "an optional TIMES");
    }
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
        script = CDevScript::Delay(static_cast<int>(Whole(vtArgs[2], "MS", 0, kMaxDelayMilliSec)));
    } else if (strAction == "reply") {
        script = CDevScript::Reply(Unescaped(vtArgs[2]));
        if (script.strReply.empty()) throw CRefusal("fault reply takes a TEXT that is not empty");
    } else {
        throw CRefusal("no fault " + EscapeControlText(strAction) +
                       "; the faults: close, hold, oversize, garbage, delay MS, reply TEXT");
    }
    if (vtArgs.size() > nFixed)
        script = script.Times(static_cast<int>(Whole(vtArgs[nFixed], "TIMES", 1, kMaxTimes)));
    server.Script(strCode, script);
    return "ok";
}

// The application's own clock, so what the model stamps is as old there as here.
std::string SetClock(CDevServer& server, const std::string&, const Words& vtArgs) {
    server.Model().SetNow(Whole(vtArgs[0], "SECONDS", 0, kMaxClockSeconds));
    return "ok";
}

std::string ClearFaults(CDevServer& server, const std::string&, const Words&) {
    server.ClearScripts();
    return "ok";
}

std::string Requests(CDevServer& server, const std::string&, const Words& vtArgs) {
    return "ok " + std::to_string(server.RequestCount(OperationCode(vtArgs[0])));
}

std::string Request(CDevServer& server, const std::string&, const Words& vtArgs) {
    const std::string& strCode = OperationCode(vtArgs[0]);
    const auto nIndex = static_cast<size_t>(Whole(vtArgs[1], "N", 0, kMaxIndex));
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

struct CCommand {
    const char* pszWord;
    const char* pszArgs;  // as the usage names them
    size_t nMinArgs;
    size_t nMaxArgs;
    bool bAccount;  // works on an account: the first of the model or "--user ID"
    std::string (*pRun)(CDevServer& server, const std::string& strUserID, const Words& vtArgs);
};

const CCommand kCommands[] = {
    {"add-request", "TEL MINUTES_AGO [--user ID]", 2, 2, true, AddRequest},
    {"complete", "KEY [--user ID]", 1, 1, true, Complete},
    {"set", "FIELD VALUE [--user ID]", 2, 2, true, Set},
    {"fault", "OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]", 2, 4, false, Fault},
    {"clear-faults", "", 0, 0, false, ClearFaults},
    {"requests", "OP", 1, 1, false, Requests},
    {"request", "OP N", 2, 2, false, Request},
    {"clock", "SECONDS", 1, 1, false, SetClock},
};

// The account a command works on; takes "--user ID" off the end of its arguments.
std::string ChosenAccount(CServiceModel& model, Words& vtArgs) {
    const std::vector<std::string> vtUserIDs = model.UserIDs();
    if (vtArgs.size() >= 2 && vtArgs[vtArgs.size() - 2] == "--user") {
        const std::string strUserID = vtArgs.back();
        vtArgs.resize(vtArgs.size() - 2);
        if (std::find(vtUserIDs.begin(), vtUserIDs.end(), strUserID) == vtUserIDs.end())
            throw CRefusal("no account " + EscapeControlText(strUserID));
        return strUserID;
    }
    if (vtUserIDs.empty()) throw CRefusal("the data file has no account");
    return vtUserIDs.front();
}

std::string Run(CDevServer& server, const std::string& strLine) {
    Words vtWords = SplitControlWords(strLine);
    if (vtWords.empty()) throw CRefusal("empty command");
    const std::string strWord = vtWords.front();
    Words vtArgs(vtWords.begin() + 1, vtWords.end());
    for (const CCommand& command : kCommands) {
        if (strWord != command.pszWord) continue;
        const std::string strUserID =
            command.bAccount ? ChosenAccount(server.Model(), vtArgs) : std::string();
        if (vtArgs.size() < command.nMinArgs || vtArgs.size() > command.nMaxArgs) {
            throw CRefusal(strWord + " takes " +
                           (*command.pszArgs == '\0' ? std::string("no arguments")
                                                     : std::string(command.pszArgs)) +
                           ", not " + std::to_string(vtArgs.size()) + " arguments");
        }
        return command.pRun(server, strUserID, vtArgs);
    }
    std::string strWords;
    for (const CCommand& command : kCommands)
        strWords += std::string(strWords.empty() ? "" : ", ") + command.pszWord;
    throw CRefusal("unknown command " + EscapeControlText(strWord) + "; the commands: " + strWords);
}

}  // namespace

std::string RunControlCommand(CDevServer& server, const std::string& strLine) {
    try {
        return Run(server, strLine);
    } catch (const CRefusal& refusal) {
        return std::string("error: ") + refusal.what();
    }
}
