/*
 * Checks command lines against one table of rules. CheckControlLine splits the line, finds the
 * rule by its first word, takes off a trailing "--user ID", checks the argument count and only
 * then calls the rule's own check. The checks share one convention: an empty string accepts,
 * anything else is the reason for refusal. They index their arguments directly and so depend on
 * the count having been checked first. Escapes are decoded just to validate them; the arguments
 * handed back stay as written.
 */
#include "control/ControlGrammar.h"

#include <algorithm>
#include <cstdlib>

#include "control/ControlText.h"

namespace {

using Words = std::vector<std::string>;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Turns ControlWholeNumber's result into the convention of the checks: the reason stays empty on
// success, and the parsed value is dropped.
std::string Number(const std::string& word, const char* name, int64_t min, int64_t max) {
    int64_t n = 0;
    std::string reason;
    ControlWholeNumber(word, name, min, max, n, reason);
    return reason;
}

std::string Escapes(const std::string& word) {
    std::string text, error;
    return UnescapeControlWord(word, text, error) ? "" : error;
}

std::string OperationCode(const std::string& word) {
    if (word.size() == 4 && std::all_of(word.begin(), word.end(), IsDigit)) return "";
    return "an operation code is four digits, not " + EscapeControlText(word);
}

// Judges the decoded number, so an escaped control character is caught too. Other characters may
// stand beside the digits, as in "02-123", but at least one digit is needed.
std::string AddRequest(const Words& args) {
    std::string number, error;
    if (!UnescapeControlWord(args[0], number, error)) return error;
    // The number travels inside "&"-separated fields of "^"-separated parts, and is dialled.
    const bool plain = std::none_of(number.begin(), number.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass for control characters.
        return c == '&' || c == '^' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (!plain || std::none_of(number.begin(), number.end(), IsDigit)) {
        return "TEL must be a number (digits, without &, ^ or control characters), not " +
               EscapeControlText(number);
    }
    return Number(args[1], "MINUTES_AGO", 0, kControlMaxMinutesAgo);
}

std::string Complete(const Words& args) {
    return Escapes(args[0]);
}

std::string Set(const Words& args) {
    return Escapes(args[1]);
}

// The table allows two to four arguments, which guarantees args[1]; the exact count depends on the
// action and is settled here.
std::string Fault(const Words& args) {
    if (std::string reason = OperationCode(args[0]); !reason.empty()) return reason;
    const std::string& action = args[1];
    const bool valued = action == "delay" || action == "reply";
    // The number of arguments before the optional TIMES, and so also its index. In "fault 1234
    // delay 500 3" fixed is 3 and args[3] is TIMES; in "fault 1234 close 2" fixed is 2 and args[2]
    // is.
    const size_t fixed = valued ? 3 : 2;
    if (args.size() < fixed || args.size() > fixed + 1) {
        return "fault " + EscapeControlText(action) + " takes " +
               (valued ? std::string(action == "delay" ? "MS" : "TEXT") + " and " : "") +
               "an optional TIMES";
    }
    if (!valued && action != "close" && action != "hold" && action != "oversize" &&
        action != "garbage") {
        return "no fault " + EscapeControlText(action) +
               "; the faults: close, hold, oversize, garbage, delay MS, reply TEXT";
    }
    if (action == "delay") {
        if (std::string reason = Number(args[2], "MS", 0, kControlMaxDelayMilliSec);
            !reason.empty())
            return reason;
    } else if (action == "reply") {
        std::string text, error;
        if (!UnescapeControlWord(args[2], text, error)) return error;
        if (text.empty()) return "fault reply takes a TEXT that is not empty";
    }
    return args.size() > fixed ? Number(args[fixed], "TIMES", 1, kControlMaxTimes) : "";
}

// Stands in the table for a command whose argument count says it all, since CheckControlLine calls
// the check without a null test.
std::string NoCheck(const Words&) {
    return "";
}

std::string Requests(const Words& args) {
    return OperationCode(args[0]);
}

std::string Clock(const Words& args) {
    return Number(args[0], "SECONDS", 0, kControlMaxClockSeconds);
}

std::string Request(const Words& args) {
    if (std::string reason = OperationCode(args[0]); !reason.empty()) return reason;
    return Number(args[1], "N", 0, kControlMaxIndex);
}

}  // namespace

// Built on the first call and constant from then on, so the rule pointers kept in a ControlLine
// stay valid. The two counts leave out "--user ID".
const std::vector<ControlRule>& ControlGrammar() {
    static const std::vector<ControlRule> grammar = {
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

bool ControlWholeNumber(const std::string& word, const char* name, int64_t min, int64_t max,
                        int64_t& n, std::string& reason) {
    // Eighteen digits fit in an int64_t, so strtoll cannot overflow. A sign is refused, while
    // leading zeros pass: "007" is 7.
    const bool digits =
        !word.empty() && word.size() <= 18 && std::all_of(word.begin(), word.end(), IsDigit);
    // A word that is no number leaves -1 in n, but one out of range leaves its value there, so
    // callers must go by the result.
    n = digits ? std::strtoll(word.c_str(), nullptr, 10) : -1;
    if (digits && n >= min && n <= max) return true;
    reason = std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", not " + EscapeControlText(word);
    return false;
}

std::string CheckControlLine(const std::string& text, ControlLine& line) {
    // Clears what an earlier line left behind. After a refusal the line may be partly filled, so
    // only an empty return value makes it usable.
    line = {};
    Words words = SplitControlWords(text);
    if (words.empty()) return "empty command";
    const std::string& word = words.front();
    for (const ControlRule& command : ControlGrammar()) {
        if (word != command.word) continue;
        line.rule = &command;
        line.args.assign(words.begin() + 1, words.end());
        Words& args = line.args;
        // The pair counts only as the last two words. "complete 7 --user kim" leaves the one
        // argument "7" and the user "kim"; a lone "--user" at the end stays an ordinary argument
        // and enters the count.
        if (command.onAccount && args.size() >= 2 && args[args.size() - 2] == "--user") {
            line.userId = args.back();
            args.resize(args.size() - 2);
        }
        if (args.size() < command.minArgs || args.size() > command.maxArgs) {
            return word + " takes " +
                   (*command.usage == '\0' ? std::string("no arguments")
                                           : std::string(command.usage)) +
                   ", not " + std::to_string(args.size()) + " arguments";
        }
        // The first matching word decides, so its check gives the final answer.
        return command.check(args);
    }
    std::string known;
    for (const ControlRule& command : ControlGrammar())
        known += std::string(known.empty() ? "" : ", ") + command.word;
    return "unknown command " + EscapeControlText(word) + "; the commands: " + known;
}
