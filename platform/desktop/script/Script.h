#pragma once
// Script: the automation language, one command a line, "#" starting a comment line.
// ParseScript is pure (text in, commands or the first error with its line out), so any
// bytes may be thrown at it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/script/NodePath.h"

namespace desktop {

enum class ScriptOp {
    kWaitVisible,
    kWaitHidden,
    kTap,
    kType,
    kAdvance,
    kBackground,
    kForeground,
    kScreenshot,
    kDump,
    kExpectText,
    kExpectBright,
    kExpectToast,
    kExpectNoti,
    kExpectCall,
    kExpectExit,
    kTimeout,
    kQuit,
};

struct ScriptCommand {
    int nLine = 0;
    ScriptOp op = ScriptOp::kQuit;
    std::string strSource;  // the line as written, trimmed, for messages
    NodePath path;          // commands on a node
    std::string strText;    // texts (with "\n" turned into line breaks), files, numbers
    double fSeconds = -1;   // advance, timeout, and the waits' own limit (-1: the current one)
    bool bYes = false;      // expect-bright
};

struct Script {
    std::vector<ScriptCommand> vtCommands;
    int nErrorLine = 0;  // 0 when the script parsed
    std::string strError;
    bool Ok() const { return nErrorLine == 0; }
};

Script ParseScript(std::string_view text);

// A text as scripts and command lines write it: "\\n" for a line break.
std::string UnescapeLineBreaks(std::string_view text);

}  // namespace desktop
