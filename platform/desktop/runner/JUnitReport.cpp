#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/desktop/runner/Markup.h"
#include "platform/desktop/runner/SuiteResult.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace {

// A "time" attribute: seconds with three decimals, as JUnit readers expect.
std::string TimeAttribute(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The failure's first line as "FLOW:LINE: what", from the application's
// "tolvex: script line N: what" (or, through a sub-flow, "tolvex: FLOWFILE line N: ...").
std::string FailureHeadline(const Flow& flow, const std::string& message) {
    std::string first = message.substr(0, message.find('\n'));
    if (first.starts_with("tolvex: ")) first.erase(0, 8);
    const size_t at = first.find("line ");
    if (at == std::string::npos) return first;
    const std::string before = first.substr(0, at);
    const std::string name = std::filesystem::path(flow.strPath).filename().string();
    const bool ownFile =
        before == "script " || before == name + " " || before.ends_with("/" + name + " ");
    size_t end = at + 5;
    while (end < first.size() && std::isdigit(static_cast<unsigned char>(first[end]))) ++end;
    if (!ownFile || end == at + 5 || first.compare(end, 2, ": ") != 0) return first;
    return flow.strPath + ":" + first.substr(at + 5, end - at - 5) + ": " + first.substr(end + 2);
}

}  // namespace

int SuiteResult::Count(FlowResult::Status status) const {
    int n = 0;
    for (const auto& outcome : vtFlows) n += outcome.result.eStatus == status;
    return n;
}

bool WriteJUnitReport(const SuiteResult& suite, const std::string& file, std::string& error) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuite name=\"tolvex flows\" tests=\"" << suite.vtFlows.size() << "\" failures=\""
        << suite.Count(FlowResult::Status::kFailed) << "\" errors=\""
        << suite.Count(FlowResult::Status::kError) << "\" skipped=\""
        << suite.Count(FlowResult::Status::kInterrupted) << "\" time=\""
        << TimeAttribute(suite.fSeconds) << "\" timestamp=\"" << EscapeMarkup(suite.strStarted)
        << "\">\n";
    for (const auto& [flow, result, order] : suite.vtFlows) {
        xml << "  <testcase classname=\"" << EscapeMarkup(flow.strFolder) << "\" name=\""
            << EscapeMarkup(flow.strName) << "\" file=\"" << EscapeMarkup(flow.strPath)
            << "\" time=\"" << TimeAttribute(result.fSeconds) << "\">\n";
        const std::string first = FailureHeadline(flow, result.strMessage);
        // A flow the run's interruption cut short or kept from starting counts as skipped.
        if (result.eStatus == FlowResult::Status::kInterrupted) {
            xml << "    <skipped message=\"" << EscapeMarkup(first) << "\"/>\n";
        } else if (result.eStatus != FlowResult::Status::kPassed) {
            const char* kind = result.eStatus == FlowResult::Status::kFailed ? "failure" : "error";
            xml << "    <" << kind << " message=\"" << EscapeMarkup(first) << "\" type=\""
                << (result.eStatus == FlowResult::Status::kFailed ? "expectation" : "script")
                << "\">" << EscapeMarkup(result.strMessage) << "</" << kind << ">\n";
        }
        // The form CI servers take a file of the test case from.
        const std::string recording =
            result.strRecording.empty() ? "" : "[[ATTACHMENT|" + result.strRecording + "]]\n";
        xml << "    <system-out>" << EscapeMarkup(result.strLog + recording) << "</system-out>\n";
        if (!result.strServerLog.empty())
            xml << "    <system-err>" << EscapeMarkup(result.strServerLog) << "</system-err>\n";
        xml << "  </testcase>\n";
    }
    xml << "</testsuite>\n";
    return ReplaceFile(file, xml.str(), error);
}

}  // namespace desktop
