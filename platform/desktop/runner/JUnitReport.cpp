#include <cstdio>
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
    for (const auto& [flow, result] : suite.vtFlows) {
        xml << "  <testcase classname=\"" << EscapeMarkup(flow.strFolder) << "\" name=\""
            << EscapeMarkup(flow.strName) << "\" file=\"" << EscapeMarkup(flow.strPath)
            << "\" time=\"" << TimeAttribute(result.fSeconds) << "\">\n";
        const std::string first = result.strMessage.substr(0, result.strMessage.find('\n'));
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
        xml << "    <system-out>" << EscapeMarkup(result.strLog + recording) << "</system-out>\n"
            << "  </testcase>\n";
    }
    xml << "</testsuite>\n";
    return ReplaceFile(file, xml.str(), error);
}

}  // namespace desktop
