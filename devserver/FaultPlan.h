#pragma once
// A planned fault of the development server for one operation code: what it does
// with the next requests of that code instead of answering from the service model.
#include <cstddef>
#include <string>

struct FaultPlan {
    enum class Action {
        Answer,    // the service model's answer, or `reply` when it is set
        Close,     // close the connection without a reply
        Hold,      // send `reply` (may be empty), then keep the connection open
        Oversize,  // a reply of `bytes`: "0000&ok&" and `reply` repeated ("X" if empty)
        Garbage,   // bytes that are no protocol text (a zero byte among them)
    };

    Action action = Action::Answer;
    std::string reply;
    int delayMs = 0;       // waited before acting
    int times = -1;        // requests it serves; -1 until the faults are cleared
    size_t bytes = 20000;  // Oversize only

    static FaultPlan Reply(std::string text) { return Make(Action::Answer, std::move(text)); }
    static FaultPlan Delay(int milliSec) { return Make(Action::Answer).After(milliSec); }
    static FaultPlan CloseWithoutReply() { return Make(Action::Close); }
    static FaultPlan HoldOpen(std::string first = {}) {
        return Make(Action::Hold, std::move(first));
    }
    static FaultPlan Oversize(size_t size, std::string unit = {}) {
        FaultPlan plan = Make(Action::Oversize, std::move(unit));
        plan.bytes = size;
        return plan;
    }
    static FaultPlan Garbage() { return Make(Action::Garbage); }

    FaultPlan Times(int n) const {
        FaultPlan plan = *this;
        plan.times = n;
        return plan;
    }
    FaultPlan After(int milliSec) const {
        FaultPlan plan = *this;
        plan.delayMs = milliSec;
        return plan;
    }

private:
    static FaultPlan Make(Action action, std::string reply = {}) {
        FaultPlan plan;
        plan.action = action;
        plan.reply = std::move(reply);
        return plan;
    }
};
