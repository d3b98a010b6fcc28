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

struct CControlGrammar {
    const char* pszWord;
    const char* pszArgs;  // as the usage names them
    size_t nMinArgs;
    size_t nMaxArgs;
    bool bAccount;  // works on an account: the first of the model or "--user ID" at the end
    // The reason its arguments (without "--user ID") are refused, or "".
    std::string (*pCheck)(const std::vector<std::string>& vtArgs);
};

// Every command, in the order the usage lists them.
const std::vector<CControlGrammar>& ControlGrammar();

// A line split into its command, its arguments and the "--user ID" of an account command.
struct CControlLine {
    const CControlGrammar* pCommand = nullptr;
    std::vector<std::string> vtArgs;  // without "--user ID"
    std::string strUserID;            // "" when the line names none
};

// The line's shape checked; "" with `line` filled, or the refusal's reason.
std::string CheckControlLine(const std::string& strLine, CControlLine& line);

// A whole number of at most 18 digits from nMin to nMax; false with the reason.
bool ControlWholeNumber(const std::string& strWord, const char* pszName, int64_t nMin, int64_t nMax,
                        int64_t& n, std::string& strReason);

// The bounds the grammar holds numbers to.
inline constexpr int64_t kControlMaxMinutesAgo = int64_t{100} * 366 * 24 * 60;
inline constexpr int64_t kControlMaxTimes = 1000000;
inline constexpr int64_t kControlMaxDelayMilliSec = 600000;  // ten minutes
inline constexpr int64_t kControlMaxIndex = 999999999999;
inline constexpr int64_t kControlMaxClockSeconds = 253402300799;  // the last second of 9999
