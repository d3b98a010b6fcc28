/*
 * Writes a suite as one JUnit testsuite element, with the totals as attributes and a testcase for
 * each flow holding its outcome and logs. The text is composed whole in memory and handed to
 * ReplaceFile, whose result is returned. SuiteResult::Count is defined here too, and the HTML page
 * and the merge command use it as well.
 */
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
    const std::string name = std::filesystem::path(flow.path).filename().string();
    // before keeps its trailing space, so the names compared carry one too. A line number from
    // another file must not be joined to this flow's path, so such a message is returned without
    // the rewrite.
    const bool ownFile =
        before == "script " || before == name + " " || before.ends_with("/" + name + " ");
    size_t end = at + 5;
    while (end < first.size() && std::isdigit(static_cast<unsigned char>(first[end]))) ++end;
    // An end still at at + 5 means that no digit followed "line ".
    if (!ownFile || end == at + 5 || first.compare(end, 2, ": ") != 0) return first;
    return flow.path + ":" + first.substr(at + 5, end - at - 5) + ": " + first.substr(end + 2);
}

}  // namespace

int SuiteResult::Count(FlowResult::Status status) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& outcome : flows) n += outcome.result.status == status;
    return n;
}

bool WriteJUnitReport(const SuiteResult& suite, const std::string& file, std::string& error) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuite name=\"tolvex flows\" tests=\"" << suite.flows.size() << "\" failures=\""
        << suite.Count(FlowResult::Status::kFailed) << "\" errors=\""
        << suite.Count(FlowResult::Status::kError) << "\" skipped=\""
        << suite.Count(FlowResult::Status::kInterrupted) << "\" time=\""
        << TimeAttribute(suite.seconds) << "\" timestamp=\"" << EscapeMarkup(suite.started)
        << "\">\n";
    for (const auto& [flow, result, order] : suite.flows) {
        xml << "  <testcase classname=\"" << EscapeMarkup(flow.folder) << "\" name=\""
            << EscapeMarkup(flow.name) << "\" file=\"" << EscapeMarkup(flow.path) << "\" time=\""
            << TimeAttribute(result.seconds) << "\">\n";
        const std::string first = FailureHeadline(flow, result.message);
        // A flow the run's interruption cut short or kept from starting counts as skipped.
        if (result.status == FlowResult::Status::kInterrupted) {
            xml << "    <skipped message=\"" << EscapeMarkup(first) << "\"/>\n";
        } else if (result.status != FlowResult::Status::kPassed) {
            // The same split as in the totals above: kFailed is a failure, and what is left after
            // passed and interrupted is an error.
            const char* kind = result.status == FlowResult::Status::kFailed ? "failure" : "error";
            xml << "    <" << kind << " message=\"" << EscapeMarkup(first) << "\" type=\""
                << (result.status == FlowResult::Status::kFailed ? "expectation" : "script")
                << "\">" << EscapeMarkup(result.message) << "</" << kind << ">\n";
        }
        // The form CI servers take a file of the test case from.
        const std::string recording =
            result.recording.empty() ? "" : "[[ATTACHMENT|" + result.recording + "]]\n";
        // The attachment line is escaped together with the log; its brackets and bar pass through
        // EscapeMarkup unchanged.
        xml << "    <system-out>" << EscapeMarkup(result.log + recording) << "</system-out>\n";
        if (!result.serverLog.empty())
            xml << "    <system-err>" << EscapeMarkup(result.serverLog) << "</system-err>\n";
        xml << "  </testcase>\n";
    }
    xml << "</testsuite>\n";
    return ReplaceFile(file, xml.str(), error);
}

}  // namespace desktop
