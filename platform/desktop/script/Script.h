#pragma once
// Script: the automation language, one command a line, "#" starting a comment line.
// ParseScript is pure (text in, commands or the first error with its line out), so any
// bytes may be thrown at it; "repeat N" ... "end" blocks are unrolled there, "run" lines
// stay for LoadScript (ScriptLoader), which reads the sub-scripts they name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/script/NodePath.h"

namespace desktop {

enum class ScriptOp {
    kWaitVisible,
    kWaitHidden,
    kTap,
    kTapCancel,
    kHold,
    kSwipe,
    kScrollUntilVisible,
    kType,
    kClear,
    kAdvance,
    kBackground,
    kForeground,
    kScreenshot,
    kDump,
    kRecord,
    kStopRecord,
    kExpectScreenshot,
    kMask,
    kUnmask,
    kClearMasks,
    kExpectText,
    kExpectBright,
    kExpectToast,
    kExpectNoti,
    kExpectCall,
    kExpectExit,
    kExpectRequest,
    kServer,
    kRun,
    kTimeout,
    kQuit,
};

// Which way the finger moves (swipe), or which way a list is searched
// (scroll-until-visible: down looks further down, the finger moving up).
enum class Direction { kUp, kDown, kLeft, kRight };

using ScriptVariables = std::map<std::string, std::string>;

struct ScriptCommand {
    int nLine = 0;
    ScriptOp op = ScriptOp::kQuit;
    std::string strSource;  // the line as written, trimmed, for messages
    NodePath path;          // commands on a node
    NodePath listPath;      // scroll-until-visible: the list it swipes
    std::string strText;    // texts (with "\n" turned into line breaks), files, server lines,
                            // the name of a screenshot's baseline
    std::string strCode;    // expect-request: the operation code
    double fSeconds = -1;   // advance, timeout, hold, and the waits' own limit (-1: current)
    double fPoints = -1;    // swipe: how far the finger moves (-1: the default)
    double fTolerance = 0;  // expect-screenshot: the share of pixels that may differ
    Direction direction = Direction::kUp;
    bool bYes = false;                                               // expect-bright
    int nRepeat = 0;                                                 // repeat
    std::vector<std::pair<std::string, std::string>> vtAssignments;  // run NAME=VALUE

    // Where the command comes from: its file ("" for a script given as text) and, for a
    // sub-script's command, the chain of run lines that brought it, as messages say it
    // ("flows/login.tvs line 12: run _login.tvs: ").
    std::string strFile;
    std::string strCalledFrom;
    // The ${NAME} values of the run that brought the command; the environment's beside.
    std::shared_ptr<const ScriptVariables> pVariables;
};

struct Script {
    std::vector<ScriptCommand> vtCommands;
    std::string strFile;  // the file it was read from; "" for a script given as text
    int nErrorLine = 0;   // 0 when the script parsed
    std::string strError;
    // The development server's control socket, for server and expect-request.
    std::string strControlSocket;
    bool Ok() const { return nErrorLine == 0; }
};

// More commands than this after unrolling is a runaway repeat, not a plan.
constexpr size_t kMaxScriptCommands = 100000;

Script ParseScript(std::string_view text);

// A text as scripts and command lines write it: "\\n" for a line break.
std::string UnescapeLineBreaks(std::string_view text);

}  // namespace desktop
