// The control channel's command parser on any bytes: each line of the input runs as a
// command against a small service model, and every reply is one line that starts "ok" or
// "error: " and holds nothing a terminal would act on, once the channel has made it a
// line. Each word also survives escaping and unescaping unchanged.
#include <string>

#include "control/ControlText.h"
#include "devserver/ControlCommands.h"
#include "devserver/DevServer.h"
#include "fuzz/FuzzCheck.h"

namespace {

// One account with one pending request: enough for every command to reach its checks.
void Populate(ServiceModel& model) {
    DevAccount account;
    account.userId = "demo";
    model.AddAccount(account);
    model.AddPendingRequest("demo", "01012345678", 12);
}

bool IsOneLine(const std::string& strLine) {
    for (const char c : strLine) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Not started: the commands need the model and the scripts, not a listening socket.
    DevServer server;
    Populate(server.Model());
    for (size_t nStart = 0; nStart <= input.size();) {
        size_t nEnd = input.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = input.size();
        const std::string strLine = input.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;

        const std::string strReply = RunControlCommand(server, strLine);
        FuzzCheck(
            strReply == "ok" || strReply.rfind("ok ", 0) == 0 || strReply.rfind("error: ", 0) == 0,
            "a reply is ok, ok VALUE or error: REASON");
        FuzzCheck(IsOneLine(ControlReplyLine(strReply)), "a reply goes out as one plain line");

        for (const std::string& strWord : SplitControlWords(strLine)) {
            std::string strBack, strError;
            FuzzCheck(UnescapeControlWord(EscapeControlText(strWord), strBack, strError) &&
                          strBack == strWord,
                      "an escaped word unescapes to itself");
        }
    }
    return 0;
}
