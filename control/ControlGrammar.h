#pragma once
// The grammar of the development server's control channel: each command's word, its
// arguments as the usage names them and their shape (counts, numbers, operation codes,
// fault actions, texts and their escapes). The server checks every line with it before it
// runs one, and a flow checks its `server` lines with it before anything runs, so the
// two sides cannot drift apart. What only the server can know (an account, a pending
// request, a field's value) is checked when the command runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One command of the grammar: its word, its arguments and their check.
struct ControlRule {
    const char* word;
    const char* usage;  // its arguments as the usage names them
    size_t minArgs;
    size_t maxArgs;
    bool onAccount;  // works on an account: the first of the model or "--user ID" at the end
    // The reason its arguments (without "--user ID") are refused, or "".
    std::string (*check)(const std::vector<std::string>& args);
};

// Every command, in the order the usage lists them.
const std::vector<ControlRule>& ControlGrammar();

// A line split into its command, its arguments and the "--user ID" of an account command.
struct ControlLine {
    const ControlRule* rule = nullptr;
    std::vector<std::string> args;  // without "--user ID"
    std::string userId;             // "" when the line names none
};

// The line's shape checked; "" with `line` filled, or the refusal's reason.
std::string CheckControlLine(const std::string& text, ControlLine& line);

// A whole number of at most 18 digits from min to max; false with the reason.
bool ControlWholeNumber(const std::string& word, const char* name, int64_t min, int64_t max,
                        int64_t& n, std::string& reason);

// The bounds the grammar holds numbers to.
inline constexpr int64_t kControlMaxMinutesAgo = int64_t{100} * 366 * 24 * 60;
inline constexpr int64_t kControlMaxTimes = 1000000;
inline constexpr int64_t kControlMaxDelayMilliSec = 600000;  // ten minutes
inline constexpr int64_t kControlMaxIndex = 999999999999;
inline constexpr int64_t kControlMaxClockSeconds = 253402300799;  // the last second of 9999
