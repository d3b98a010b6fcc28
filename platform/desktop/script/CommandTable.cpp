/*
 * Keeps the script commands in one static table and answers from it which row a name has and how
 * the commands read as a Markdown table or a plain usage list. Both lists walk the rows in table
 * order, so moving a row moves it in the documentation and the help text. The spelling helpers at
 * the end work on names the caller passes in, not on the table: DidYouMean formats what
 * ClosestNames picks by EditDistance.
 */
#include "platform/desktop/script/CommandTable.h"

#include <algorithm>

#include "platform/desktop/script/ScriptRunner.h"

namespace desktop {

// The first call builds the table and it then stays in place until the program exits, so pointers
// to its rows can be kept. The text columns are views of string literals; a text built at run time
// would need an owner that lives as long.
const std::vector<CommandRow>& CommandTable() {
    using R = ScriptRunner;
    // Columns are filled by position, so the flags at a row's end count in order: acts,
    // drivesServer, runsAfterEnd. The server row's two trues set the first two, and expect-exit
    // needs false, false, true to reach the third. The arguments value is an empty example whose
    // alternative gives the shape. Rows may share a function: tap, hold, swipe and type all run
    // Touch, which is handed the command. The repeat row has a null function, so test for null
    // before calling through a row.
    static const std::vector<CommandRow> table = {
        {"wait-visible", "wait-visible NODE [SECONDS]",
         "waits until NODE is shown: it and its ancestors visible and not transparent, inside "
         "the screen and inside every clipping ancestor, no action still running on them",
         WaitArguments{}, "", &R::WaitVisible},
        {"wait-hidden", "wait-hidden NODE [SECONDS]",
         "waits until NODE is not shown, or has left the scene", WaitArguments{}, "",
         &R::WaitHidden},
        {"tap", "tap NODE",
         "a touch down and up at NODE's centre, through the touch dispatcher: whatever lies "
         "above it takes it",
         NodeArguments{}, "", &R::Touch, true},
        {"tap-cancel", "tap-cancel NODE",
         "a finger down at NODE's centre, moved off the control and lifted there: the control "
         "hears a cancelled release, and the screen acts on none",
         NodeArguments{}, "", &R::Touch, true},
        {"hold", "hold NODE SECONDS",
         "a long press: down at NODE's centre, the application's clock runs SECONDS, up",
         HoldArguments{}, "", &R::Touch, true},
        {"swipe", "swipe NODE up|down|left|right [POINTS]",
         "a finger down at NODE's centre moves POINTS design points (default 300) that way in "
         "frame steps and lifts: a list scrolls by as much, and stops at its ends",
         SwipeArguments{}, "", &R::Touch, true},
        {"scroll-until-visible", "scroll-until-visible NODE LIST [up|down]",
         "swipes LIST by half its length until NODE is shown wholly inside it, within the "
         "timeout; `down` (the default) looks further down the list (the finger moves up), "
         "`up` back towards its top",
         ScrollArguments{}, "", &R::ScrollUntilVisible, true},
        {"type", "type NODE TEXT",
         "taps the text field NODE and types TEXT into it, after what it holds (the field's "
         "length limit holds)",
         NodeTextArguments{}, "", &R::Touch, true},
        {"clear", "clear NODE", "taps the text field NODE and empties it (a saved user id, say)",
         NodeArguments{}, "", &R::Touch, true},
        {"advance", "advance SECONDS",
         "moves the application's clock by SECONDS at once, the engine's frames with it (the "
         "refresh countdown, say); what sleeps on it wakes on the way",
         SecondsArguments{}, "", &R::Advance, true},
        {"background", "background", "the application goes to the background, as minimising",
         NoArguments{}, "", &R::Background, true},
        {"foreground", "foreground", "the application comes back to the front, as restoring",
         NoArguments{}, "", &R::Foreground, true},
        {"screenshot", "screenshot FILE.png",
         "the screen as shown, overlay included, at the window's size (or `--size`)",
         FileArguments{}, ".png", &R::Write},
        {"record", "record FILE.webp",
         "records the screen as shown until `stop-record` (overlay included) as an animated "
         "WebP",
         FileArguments{}, ".webp", &R::Record},
        {"stop-record", "stop-record", "ends the recording that `record` started", NoArguments{},
         "", &R::Record},
        {"expect-screenshot", "expect-screenshot NAME [TOLERANCE]",
         "once the screen has settled, it looks like its baseline `NAME.png` (below); TOLERANCE "
         "is the share of pixels that may differ (default 0)",
         BaselineArguments{}, "", &R::ExpectScreenshot},
        {"mask", "mask NODE",
         "leaves NODE's box out of every later `expect-screenshot` (what changes by itself: a "
         "row's time, the countdown)",
         NodeArguments{}, "", &R::Mask},
        {"unmask", "unmask NODE", "the mask of NODE (as `mask` wrote it) no longer applies",
         NodeArguments{}, "", &R::Mask},
        {"clear-masks", "clear-masks", "no mask applies any more", NoArguments{}, "", &R::Mask},
        {"dump", "dump FILE.json",
         "the node tree: name, tag, kind, visible, shown, bright, touchEnabled, text, position "
         "and size (the box in design points from the bottom-left), children; at the root, "
         "`shade`: the notifications the system keeps (`texts`, and how often each was "
         "`posted`)",
         FileArguments{}, ".json", &R::Write},
        {"expect-text", "expect-text NODE TEXT",
         "NODE (a text, a text field or a button) is shown and shows TEXT", NodeTextArguments{}, "",
         &R::ExpectNode},
        {"expect-bright", "expect-bright NODE yes|no", "NODE is shown, and bright (or dim)",
         NodeYesNoArguments{}, "", &R::ExpectNode},
        {"expect-busy", "expect-busy yes|no",
         "the busy spinner is shown (or not), whatever its motion", YesNoArguments{}, "",
         &R::ExpectBusy},
        {"expect-toast", "expect-toast [--any] TEXT",
         "a toast TEXT came since the last action began (a tap, type, gesture, `background`, "
         "`foreground`, `advance`, a `server` line) and was not matched yet; with `--any`, any "
         "one not matched yet",
         EventArguments{}, "", &R::ExpectToast},
        {"expect-noti", "expect-noti [--any] TEXT",
         "a notification with TEXT as one of its three texts came since the last action began "
         "and was not matched yet (`--any`: any one not matched yet)",
         EventArguments{}, "", &R::ExpectNoti},
        {"expect-call", "expect-call [--any] NUMBER",
         "a call to NUMBER came since the last action began and was not matched yet (`--any`: "
         "any one not matched yet)",
         EventArguments{}, "", &R::ExpectCall},
        {"expect-exit", "expect-exit",
         "the application ends by its own path (the exit popup, the message popup, the watcher)",
         NoArguments{}, "", &R::ExpectExit, false, false, true},
        {"expect-request", "expect-request OP [TEXT]",
         "the development server received a request with operation code OP whose text "
         "(encrypted bodies decrypted) holds TEXT, after the one the last `expect-request OP` "
         "matched",
         RequestArguments{}, "", &R::ExpectRequest, false, true},
        {"server", "server COMMAND ARGUMENTS... [as KEY]",
         "a command of the development server's control channel (below): `add-request TEL "
         "MINUTES_AGO`, `complete KEY`, `set FIELD VALUE`, `fault OP ACTION [TIMES]`, "
         "`clear-faults`; `as KEY` keeps the reply's value (a new request's key) as `${KEY}` "
         "for the lines after it",
         ServerArguments{}, "", &R::Server, true, true},
        {"run", "run FILE [NAME=VALUE ...]",
         "runs another script in place; FILE is relative to the calling script, its NAMEs are "
         "`${NAME}` in its texts (and in the scripts it runs)",
         RunArguments{}, "", &R::RunLine},
        {"repeat", "repeat N [as NAME]",
         "the lines up to the matching `end`, N times (0 to 10000; blocks nest); `as NAME` "
         "makes `${NAME}` the round, 1 to N",
         NoArguments{}, "", nullptr},
        {"if", "if visible NODE",
         "the lines up to the matching `else` or `end` run only when NODE is shown at that moment "
         "(a popup that may come), those after `else` only when it is not",
         IfArguments{}, "", &R::IfVisible},
        {"else", "else", "starts the lines an `if` runs when its NODE is not shown", NoArguments{},
         "", &R::Else},
        {"retry", "retry N",
         "the lines up to the matching `end` run again from their first when one of them fails, "
         "up to N attempts in all (1 to 100); the last attempt's failure fails the script",
         RetryArguments{}, "", &R::Retry},
        {"end", "end", "ends the innermost `repeat`, `if` or `retry` block", EndArguments{}, "",
         &R::EndBlock},
        {"timeout", "timeout SECONDS",
         "how long every later wait and expectation may take (default 10), in the application's "
         "time",
         SecondsArguments{}, "", &R::SetTimeout},
        {"quit", "quit", "ends the script and the application", NoArguments{}, "", &R::Quit},
    };
    return table;
}

// Names are compared exactly, case included, from the first row on, so a name entered twice would
// find its first row. An unknown name gives null, which the caller must test for.
const CommandRow* FindCommand(std::string_view name) {
    for (const CommandRow& row : CommandTable())
        if (row.name == name) return &row;
    return nullptr;
}

namespace {

// One pass over the input; the replacement is not scanned again, so it may hold c itself, as the
// backslashed pipe does.
std::string Escaped(std::string_view text, char c, std::string_view with) {
    std::string out;
    for (char at : text) {
        if (at == c)
            out += with;
        else
            out += at;
    }
    return out;
}

// Counts the single-byte insertions, deletions and substitutions that turn a into b, keeping one
// row of the distance table instead of all of it. Two swapped letters cost 2: for tpa and tap the
// row goes from 0 1 2 3 through 1 0 1 2 and 2 1 1 1 to 3 2 1 2, and its last cell is the result.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    // With no byte of a used yet, reaching the first j bytes of b takes j insertions; for an empty
    // a this row is already the answer.
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Until it is rewritten, row[j] still belongs to the previous round; it is saved as
            // the diagonal of the next column.
            const size_t above = row[j];
            // In order: drop a byte of a, insert a byte of b, or go diagonally, which costs 0 when
            // the bytes match and 1 when they differ.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

// A bare pipe would end the table cell even inside backticks, so usages such as swipe's
// up|down|left|right are escaped. Summaries are copied unescaped and must hold no pipe and no line
// break.
std::string CommandTableMarkdown() {
    std::string out = "| command | what it does |\n|---|---|\n";
    for (const CommandRow& row : CommandTable())
        out += "| `" + Escaped(row.usage, '|', "\\|") + "` | " + std::string(row.summary) + " |\n";
    return out;
}

std::string CommandUsageList() {
    std::string out;
    for (const CommandRow& row : CommandTable()) out += "  " + std::string(row.usage) + "\n";
    return out;
}

std::vector<std::string> ClosestNames(std::string_view word,
                                      const std::vector<std::string>& names) {
    // Within a third of the word's length (at least 1, at most 3) of edits.
    const size_t most = std::clamp<size_t>(word.size() / 3, 1, 3);
    std::vector<std::pair<size_t, std::string>> near;
    for (const std::string& name : names) {
        // Without this an exact match would come first, at distance 0.
        if (name == word) continue;
        const size_t distance = EditDistance(word, name);
        if (distance <= most) near.emplace_back(distance, name);
    }
    // Pairs sort by distance and then by name, so ties come out alphabetically and equal pairs end
    // up side by side, which std::unique needs.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::vector<std::string> out;
    // The cut to three comes after duplicates are gone, so a name listed twice does not take two
    // places.
    for (size_t i = 0; i < near.size() && i < 3; ++i) out.push_back(near[i].second);
    return out;
}

// The leading blank and the parentheses belong to the result, so a caller can append it to a
// message without testing whether anything was close.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& names) {
    const std::vector<std::string> near = ClosestNames(word, names);
    if (near.empty()) return "";
    std::string out = " (did you mean ";
    for (size_t i = 0; i < near.size(); ++i) out += (i ? ", " : "") + near[i];
    return out + "?)";
}

}  // namespace desktop
