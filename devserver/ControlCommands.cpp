/*
 * Turns a line of control text into an action on the development server and a reply. The line is
 * checked against the grammar, an account is chosen if the rule works on one, and the command word
 * picks a function from a table. That function works on the server or its model and returns a text
 * starting with "ok". Refusals on the way are thrown as Refusal and become "error: " replies in
 * RunControlCommand, which also logs the exchange unless the command only reads requests.
 */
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
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& reason) : std::runtime_error(reason) {}
};

// Numbers, codes and texts have passed the grammar's check by now.
int64_t Whole(const std::string& word) {
    return std::strtoll(word.c_str(), nullptr, 10);
}

std::string Unescaped(const std::string& word) {
    std::string text;
    std::string error;
    if (!UnescapeControlWord(word, text, error)) throw Refusal(error);
    return text;
}

std::string AddRequest(DevServer& server, const std::string& userId, const Words& args) {
    const std::string telNum = Unescaped(args[0]);
    const auto minutesAgo = static_cast<int>(Whole(args[1]));
    const std::string key = server.Model().AddPendingRequest(userId, telNum, minutesAgo);
    if (key.empty()) throw Refusal("no account " + userId);
    // The reply carries the key, by which a later complete command names its request.
    return "ok " + key;
}

std::string Complete(DevServer& server, const std::string& userId, const Words& args) {
    const std::string key = Unescaped(args[0]);
    // Stays false both when the edit function is not run and when it finds no such request, so
    // either case ends in the refusal below.
    bool done = false;
    server.Model().EditAccount(userId,
                               [&](DevAccount& account) { done = CompletePending(account, key); });
    if (!done) throw Refusal("no pending request " + EscapeControlText(key) + " of " + userId);
    return "ok";
}

std::string Set(DevServer& server, const std::string& userId, const Words& args) {
    // Decoded before the edit starts, so a malformed word is refused with the account untouched.
    const std::string valueText = Unescaped(args[1]);
    std::string error;
    bool set = false;
    server.Model().EditAccount(userId, [&](DevAccount& account) {
        set = SetAccountField(account, args[0], valueText, error);
    });
    if (!set) throw Refusal(EscapeControlText(error));
    return "ok";
}

std::string Fault(DevServer& server, const std::string&, const Words& args) {
    const std::string& code = args[0];
    if (!RequestHandler::KnowsCode(code)) throw Refusal("the server answers no code " + code);
    const std::string& action = args[1];
    // Index of the optional repeat count. The actions delay and reply have an argument of their
    // own at args[2], which puts the count at args[3]; for the others it is args[2].
    const size_t fixed = action == "delay" || action == "reply" ? 3 : 2;
    FaultPlan plan;
    if (action == "close") {
        plan = FaultPlan::CloseWithoutReply();
    } else if (action == "hold") {
        plan = FaultPlan::HoldOpen();
    } else if (action == "oversize") {
        // The command takes no size, so a default plan supplies it.
        plan = FaultPlan::Oversize(FaultPlan().bytes);
    } else if (action == "garbage") {
        plan = FaultPlan::Garbage();
    } else if (action == "delay") {
        plan = FaultPlan::Delay(static_cast<int>(Whole(args[2])));
    } else {
        // Takes whatever the branches above do not name, so a new action in the grammar needs its
        // own branch here and a look at fixed.
        plan = FaultPlan::Reply(Unescaped(args[2]));
    }
    if (args.size() > fixed) plan = plan.Times(static_cast<int>(Whole(args[fixed])));
    server.AddFault(code, plan);
    return "ok";
}

// The application's own clock, so what the model stamps is as old there as here.
std::string SetClock(DevServer& server, const std::string&, const Words& args) {
    server.Model().SetNow(Whole(args[0]));
    return "ok";
}

std::string ClearFaults(DevServer& server, const std::string&, const Words&) {
    server.ClearFaults();
    return "ok";
}

std::string Requests(DevServer& server, const std::string&, const Words& args) {
    return "ok " + std::to_string(server.RequestCount(args[0]));
}

std::string Request(DevServer& server, const std::string&, const Words& args) {
    const std::string& code = args[0];
    const auto index = static_cast<size_t>(Whole(args[1]));
    const size_t count = server.RequestCount(code);
    // Indexes count from zero: with 3 requests received, 0 to 2 pass and 3 is refused.
    if (index >= count) {
        throw Refusal("no request " + std::to_string(index) + " of " + code + " (" +
                      std::to_string(count) + " received)");
    }
    const std::optional<DevRequestRecord> record = server.RequestOfCode(code, index);
    // An index below the count may still have no record, and the separate reason tells this from a
    // request that never came.
    if (!record) {
        throw Refusal("request " + std::to_string(index) + " of " + code +
                      " is no longer kept (the server keeps only its newest requests)");
    }
    const std::string text = EscapeControlText(record->text);
    // An empty text gets the bare word, so the reply has no trailing space.
    return text.empty() ? "ok" : "ok " + text;
}

using Runner = std::string (*)(DevServer& server, const std::string& userId, const Words& args);

// What runs each command of the grammar.
const std::map<std::string, Runner>& Runners() {
    // A command added to the grammar needs an entry here too: Run looks its word up with at(),
    // which throws std::out_of_range for a missing one, and that is not a Refusal.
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
std::string ChosenAccount(ServiceModel& model, const std::string& named) {
    const std::vector<std::string> userIds = model.UserIDs();
    if (!named.empty()) {
        if (std::find(userIds.begin(), userIds.end(), named) == userIds.end())
            throw Refusal("no account " + EscapeControlText(named));
        return named;
    }
    if (userIds.empty()) throw Refusal("the data file has no account");
    return userIds.front();
}

std::string Run(DevServer& server, const std::string& line) {
    ControlLine parsed;
    if (std::string reason = CheckControlLine(line, parsed); !reason.empty()) throw Refusal(reason);
    // Commands that work on no account skip the choice, so they also run when the data file has
    // none.
    const std::string userId =
        parsed.rule->onAccount ? ChosenAccount(server.Model(), parsed.userId) : std::string();
    return Runners().at(parsed.rule->word)(server, userId, parsed.args);
}

}  // namespace

std::string RunControlCommand(DevServer& server, const std::string& line) {
    std::string reply;
    try {
        reply = Run(server, line);
    } catch (const Refusal& refusal) {
        reply = std::string("error: ") + refusal.what();
    }
    // The reading commands are a flow's polling, not something it did.
    const std::string word = line.substr(0, line.find(' '));
    if (word != "requests" && word != "request")
        server.Log("devserver: control: " + line + " -> " + reply);
    return reply;
}
