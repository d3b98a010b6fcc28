#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/desktop/runner/FileText.h"
#include "platform/desktop/runner/Markup.h"
#include "platform/desktop/runner/SuiteResult.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 2em; color: #222; }
h1 { font-size: 1.4em; } .sum { margin-bottom: 1.5em; }
details { border: 1px solid #ccc; border-radius: 6px; margin: .6em 0; padding: .4em .8em; }
summary { cursor: pointer; font-weight: 600; }
.passed { color: #17752d; } .failed, .error { color: #b3261e; }
.badge { display: inline-block; min-width: 4em; }
pre { background: #f5f5f5; padding: .6em; overflow: auto; max-height: 30em; white-space: pre-wrap; }
table { border-collapse: collapse; margin: .5em 0; } td, th { padding: .15em .6em; text-align: left; }
tr.failed td { background: #fde8e6; } td.num { text-align: right; font-variant-numeric: tabular-nums; }
figure { display: inline-block; margin: .4em; vertical-align: top; }
.mismatch { display: flex; gap: .4em; align-items: flex-start; }
img { max-width: 270px; border: 1px solid #aaa; } figcaption { font-size: .85em; color: #555; }
)";

std::string Base64(const std::string& bytes) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        unsigned value = 0;
        for (size_t k = 0; k < 3; ++k)
            value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(value >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

const char* StatusWord(FlowResult::Status status) {
    switch (status) {
        case FlowResult::Status::kPassed:
            return "passed";
        case FlowResult::Status::kFailed:
            return "failed";
        case FlowResult::Status::kError:
            return "error";
        case FlowResult::Status::kInterrupted:
            return "interrupted";
    }
    return "error";
}

// A picture of the flow's folder, inline, so the page needs nothing beside it (browsers
// play an animated WebP in an img as they show a PNG).
void Picture(std::ostringstream& html, const fs::path& file, const std::string& caption,
             const char* type = "image/png") {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    html << "<figure><img alt=\"" << EscapeMarkup(caption) << "\" src=\"data:" << type << ";base64,"
         << Base64(FileText(file)) << "\"><figcaption>" << EscapeMarkup(caption)
         << "</figcaption></figure>\n";
}

void FlowSection(std::ostringstream& html, const FlowOutcome& outcome) {
    const FlowResult& result = outcome.result;
    const char* status = StatusWord(result.eStatus);
    html << "<details" << (result.eStatus == FlowResult::Status::kPassed ? "" : " open")
         << "><summary><span class=\"badge " << status << "\">" << status << "</span> "
         << EscapeMarkup(outcome.flow.strPath) << " — " << Seconds(result.fSeconds)
         << "</summary>\n";
    if (!result.strMessage.empty())
        html << "<pre>" << EscapeMarkup(result.strMessage) << "</pre>\n";
    if (!result.strFailureShot.empty()) {
        html << "<h4>At the failure</h4>\n";
        Picture(html, result.strFailureShot, "the screen at the failing line");
        if (!result.strFailureDump.empty())
            html << "<details><summary>node dump</summary><pre>"
                 << EscapeMarkup(FileText(result.strFailureDump)) << "</pre></details>\n";
    }
    if (!result.strRecording.empty()) {
        html << "<h4>Recording</h4>\n";
        Picture(html, result.strRecording, fs::path(result.strRecording).filename().string(),
                "image/webp");
    }
    if (!result.vtSteps.empty()) {
        html << "<table><tr><th>file</th><th>line</th><th>command</th><th>start</th>"
                "<th>time</th></tr>\n";
        for (const FlowStep& step : result.vtSteps)
            html << "<tr class=\"" << (step.bPassed ? "passed" : "failed") << "\"><td>"
                 << EscapeMarkup(fs::path(step.strFile).filename().string())
                 << "</td><td class=\"num\">" << step.nLine << "</td><td><code>"
                 << EscapeMarkup(step.strCommand) << "</code></td><td class=\"num\">"
                 << Seconds(step.fStart) << "</td><td class=\"num\">" << Seconds(step.fSeconds)
                 << "</td></tr>\n";
        html << "</table>\n";
        const fs::path folder(result.strArtefacts);
        for (const FlowStep& step : result.vtSteps) {
            const std::string line = " (line " + std::to_string(step.nLine) + ")";
            const fs::path shot = folder / step.strScreenshot;
            // The failure's own picture is shown above already.
            if (!step.strScreenshot.empty() && shot != fs::path(result.strFailureShot))
                Picture(html, shot, shot.filename().string() + line);
            if (step.strDiff.empty()) continue;
            // A screenshot unlike its baseline: what was shown, what was expected, and
            // where they differ (masks hatched), side by side.
            html << "<h4>Unlike its baseline: <code>" << EscapeMarkup(step.strCommand) << "</code>"
                 << EscapeMarkup(line) << "</h4>\n<div class=\"mismatch\">\n";
            Picture(html, folder / step.strActual, "actual");
            Picture(html, folder / step.strExpected, "expected");
            Picture(html, folder / step.strDiff, "diff");
            html << "</div>\n";
        }
    }
    html << "<details><summary>application log</summary><pre>" << EscapeMarkup(result.strLog)
         << "</pre></details>\n</details>\n";
}

}  // namespace

bool WriteHtmlReport(const SuiteResult& suite, const std::string& folder, std::string& error) {
    const int interrupted = suite.Count(FlowResult::Status::kInterrupted);
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>Tolvex flows</title><style>"
         << kStyle << "</style></head><body>\n<h1>Tolvex flows</h1>\n<p class=\"sum\">"
         << suite.Count(FlowResult::Status::kPassed) << " passed, "
         << suite.Count(FlowResult::Status::kFailed) << " failed, "
         << suite.Count(FlowResult::Status::kError) << " with a script error, "
         << (interrupted ? std::to_string(interrupted) + " interrupted, " : "") << "in "
         << Seconds(suite.fSeconds) << " (started " << EscapeMarkup(suite.strStarted) << ")</p>\n";
    for (const FlowOutcome& outcome : suite.vtFlows) FlowSection(html, outcome);
    html << "</body></html>\n";
    return ReplaceFile((fs::path(folder) / "index.html").string(), html.str(), error);
}

}  // namespace desktop
