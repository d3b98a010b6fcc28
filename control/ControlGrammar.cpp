#include "control/ControlGrammar.h"

#include <algorithm>
#include <cstdlib>

#include "control/ControlText.h"

namespace {

using Words = std::vector<std::string>;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string Number(const std::string& strWord, const char* pszName, int64_t nMin, int64_t nMax) {
    int64_t n = 0;
    std::string strReason;
    ControlWholeNumber(strWord, pszName, nMin, nMax, n, strReason);
    return strReason;
}

std::string Escapes(const std::string& strWord) {
    std::string strText, strError;
    return UnescapeControlWord(strWord, strText, strError) ? "" : strError;
}

std::string OperationCode(const std::string& strWord) {
    if (strWord.size() == 4 && std::all_of(strWord.begin(), strWord.end(), IsDigit)) return "";
    return "an operation code is four digits, not " + EscapeControlText(strWord);
}

std::string AddRequest(const Words& vtArgs) {
    std::string strTelNum, strError;
    if (!UnescapeControlWord(vtArgs[0], strTelNum, strError)) return strError;
    // The number travels inside "&"-separated fields of "^"-separated parts, and is dialled.
    const bool bPlain = std::none_of(strTelNum.begin(), strTelNum.end(), [](char c) {
        return c == '&' || c == '^' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (!bPlain || std::none_of(strTelNum.begin(), strTelNum.end(), IsDigit)) {
        return "TEL must be a number (digits, without &, ^ or control characters), not " +
               EscapeControlText(strTelNum);
    }
    return Number(vtArgs[1], "MINUTES_AGO", 0, kControlMaxMinutesAgo);
}

std::string Complete(const Words& vtArgs) {
    return Escapes(vtArgs[0]);
}

std::string Set(const Words& vtArgs) {
    return Escapes(vtArgs[1]);
}

std::string Fault(const Words& vtArgs) {
    if (std::string strReason = OperationCode(vtArgs[0]); !strReason.empty()) return strReason;
    const std::string& strAction = vtArgs[1];
    const bool bValued = strAction == "delay" || strAction == "reply";
    const size_t nFixed = bValued ? 3 : 2;
    if (vtArgs.size() < nFixed || vtArgs.size() > nFixed + 1) {
        return "fault " + EscapeControlText(strAction) + " takes " +
               (bValued ? std::string(strAction == "delay" ? "MS" : "TEXT") + " and " : "") +
               "an optional TIMES";
    }
    if (!bValued && strAction != "close" && strAction != "hold" && strAction != "oversize" &&
        strAction != "garbage") {
        return "no fault " + EscapeControlText(strAction) +
               "; the faults: close, hold, oversize, garbage, delay MS, reply TEXT";
    }
    if (strAction == "delay") {
        if (std::string strReason = Number(vtArgs[2], "MS", 0, kControlMaxDelayMilliSec);
            !strReason.empty())
            return strReason;
    } else if (strAction == "reply") {
        std::string strText, strError;
        if (!UnescapeControlWord(vtArgs[2], strText, strError)) return strError;
        if (strText.empty()) return "fault reply takes a TEXT that is not empty";
    }
    return vtArgs.size() > nFixed ? Number(vtArgs[nFixed], "TIMES", 1, kControlMaxTimes) : "";
}

std::string NoCheck(const Words&) {
    return "";
}

std::string Requests(const Words& vtArgs) {
    return OperationCode(vtArgs[0]);
}

std::string Clock(const Words& vtArgs) {
    return Number(vtArgs[0], "SECONDS", 0, kControlMaxClockSeconds);
}

std::string Request(const Words& vtArgs) {
    if (std::string strReason = OperationCode(vtArgs[0]); !strReason.empty()) return strReason;
    return Number(vtArgs[1], "N", 0, kControlMaxIndex);
}

}  // namespace

const std::vector<CControlGrammar>& ControlGrammar() {
    static const std::vector<CControlGrammar> grammar = {
        {"add-request", "TEL MINUTES_AGO [--user ID]", 2, 2, true, AddRequest},
        {"complete", "KEY [--user ID]", 1, 1, true, Complete},
        {"set", "FIELD VALUE [--user ID]", 2, 2, true, Set},
        {"fault", "OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]", 2, 4, false, Fault},
        {"clear-faults", "", 0, 0, false, NoCheck},
        {"requests", "OP", 1, 1, false, Requests},
        {"request", "OP N", 2, 2, false, Request},
        {"clock", "SECONDS", 1, 1, false, Clock},
    };
    return grammar;
}

bool ControlWholeNumber(const std::string& strWord, const char* pszName, int64_t nMin, int64_t nMax,
                        int64_t& n, std::string& strReason) {
    const bool bDigits = !strWord.empty() && strWord.size() <= 18 &&
                         std::all_of(strWord.begin(), strWord.end(), IsDigit);
    n = bDigits ? std::strtoll(strWord.c_str(), nullptr, 10) : -1;
    if (bDigits && n >= nMin && n <= nMax) return true;
    strReason = std::string(pszName) + " must be a whole number from " + std::to_string(nMin) +
                " to " + std::to_string(nMax) + ", not " + EscapeControlText(strWord);
    return false;
}

std::string CheckControlLine(const std::string& strLine, CControlLine& line) {
    line = {};
    Words vtWords = SplitControlWords(strLine);
    if (vtWords.empty()) return "empty command";
    const std::string& strWord = vtWords.front();
    for (const CControlGrammar& command : ControlGrammar()) {
        if (strWord != command.pszWord) continue;
        line.pCommand = &command;
        line.vtArgs.assign(vtWords.begin() + 1, vtWords.end());
        Words& vtArgs = line.vtArgs;
        if (command.bAccount && vtArgs.size() >= 2 && vtArgs[vtArgs.size() - 2] == "--user") {
            line.strUserID = vtArgs.back();
            vtArgs.resize(vtArgs.size() - 2);
        }
        if (vtArgs.size() < command.nMinArgs || vtArgs.size() > command.nMaxArgs) {
            return strWord + " takes " +
                   (*command.pszArgs == '\0' ? std::string("no arguments")
                                             : std::string(command.pszArgs)) +
                   ", not " + std::to_string(vtArgs.size()) + " arguments";
        }
        return command.pCheck(vtArgs);
    }
    std::string strWords;
    for (const CControlGrammar& command : ControlGrammar())
        strWords += std::string(strWords.empty() ? "" : ", ") + command.pszWord;
    return "unknown command " + EscapeControlText(strWord) + "; the commands: " + strWords;
}
