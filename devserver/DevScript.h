#pragma once
// A scripted behaviour of the development server for one operation code: what it does
// with the next requests of that code instead of answering from the service model.
#include <cstddef>
#include <string>

struct CDevScript {
    enum class EAction {
        Answer,    // the service model's answer, or strReply when it is set
        Close,     // close the connection without a reply
        Hold,      // send strReply (may be empty), then keep the connection open
        Oversize,  // a reply of nBytes: "0000&ok&" and strReply repeated ("X" if empty)
        Garbage,   // bytes that are no protocol text (a zero byte among them)
    };

    EAction eAction = EAction::Answer;
    std::string strReply;
    int nDelayMs = 0;       // waited before acting
    int nTimes = -1;        // requests it serves; -1 until the scripts are cleared
    size_t nBytes = 20000;  // Oversize only

    static CDevScript Reply(std::string strText) {
        return Make(EAction::Answer, std::move(strText));
    }
    static CDevScript Delay(int nMilliSec) { return Make(EAction::Answer).After(nMilliSec); }
    static CDevScript CloseWithoutReply() { return Make(EAction::Close); }
    static CDevScript HoldOpen(std::string strFirst = {}) {
        return Make(EAction::Hold, std::move(strFirst));
    }
    static CDevScript Oversize(size_t nSize, std::string strUnit = {}) {
        CDevScript script = Make(EAction::Oversize, std::move(strUnit));
        script.nBytes = nSize;
        return script;
    }
    static CDevScript Garbage() { return Make(EAction::Garbage); }

    CDevScript Times(int n) const {
        CDevScript script = *this;
        script.nTimes = n;
        return script;
    }
    CDevScript After(int nMilliSec) const {
        CDevScript script = *this;
        script.nDelayMs = nMilliSec;
        return script;
    }

private:
    static CDevScript Make(EAction eAction, std::string strReply = {}) {
        CDevScript script;
        script.eAction = eAction;
        script.strReply = std::move(strReply);
        return script;
    }
};
