/*
 * Turns a suite's results into one HTML page, written as index.html in a report folder or as a
 * file of its own. Both entry points make a ReportFiles, pass it to PageHtml and hand the finished
 * text to ReplaceFile. PageHtml has a Page append a block per flow to its stream, then wraps that
 * body in the totals, the style and the script. Page asks the shared ReportFiles for every picture
 * while the body is built, so its error and its embedded table are read after the flows are done.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/desktop/runner/FileText.h"
#include "platform/desktop/runner/HtmlReportPage.h"
#include "platform/desktop/runner/Markup.h"
#include "platform/desktop/runner/NodeDumpTree.h"
#include "platform/desktop/runner/ReportFiles.h"
#include "platform/desktop/runner/SuiteResult.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// A share as a percentage with the digits it needs: 0.0545 %, 12.5 %, 0 %.
std::string Percent(double share) {
    char text[32];
    // The share is a fraction of 1. Four significant digits are kept and trailing zeros dropped,
    // so 0.123456 gives 12.35 %.
    std::snprintf(text, sizeof text, "%.4g %%", share * 100);
    return text;
}

// The pixel size of a PNG from its header, or 0 x 0.
std::pair<int, int> PngSize(const fs::path& file) {
    // A PNG has an 8-byte signature with "PNG" at bytes 1 to 3, then the IHDR chunk's length and
    // type, then the width at byte 16 and the height at byte 20. The first 24 bytes are therefore
    // enough, and a shorter or different file gives 0 x 0.
    const std::string head = FileText(file).substr(0, 24);
    if (head.size() < 24 || head.compare(1, 3, "PNG") != 0) return {0, 0};
    // Reads four bytes, highest first: 00 00 04 38 becomes 4 * 256 + 56 = 1080. The cast to
    // unsigned char keeps a byte of 0x80 or more from spreading its sign over the higher bits.
    const auto word = [&](size_t at) {
        int value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(head[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

// Collects the body of the page. Each call to Flow writes straight to the stream, so the order of
// calls is the order on the page. The ReportFiles is held by reference and must outlive the Page.
class Page {
public:
    explicit Page(ReportFiles& files) : m_files(files) {}

    void Flow(const FlowOutcome& outcome);
    std::string Html() const { return m_html.str(); }

private:
    // A picture that opens at full size on a click; nothing when it cannot be read.
    void Picture(const fs::path& file, const std::string& caption);
    void Mismatch(const FlowStep& step);
    void FailureScene(const FlowResult& result);
    void Steps(const FlowResult& result);
    void Fold(const char* title, const std::string& text);

    ReportFiles& m_files;
    std::ostringstream m_html;
};

void Page::Picture(const fs::path& file, const std::string& caption) {
    // The result is a whole attribute, not a bare address, so it goes into the tag without quotes
    // or escaping here. An empty one drops the figure, caption included.
    const std::string source = m_files.ImageSource(file);
    if (source.empty()) return;
    m_html << "<figure><img class=\"zoom\" loading=\"lazy\" alt=\"" << EscapeMarkup(caption)
           << "\" " << source << "><figcaption>" << EscapeMarkup(caption)
           << "</figcaption></figure>\n";
}

// One picture comparison: the shares, the command and its place, the sliding stage, then the
// pictures as separate figures. The figures are tried even when the stage is left out, so one
// readable picture can still be looked at.
void Page::Mismatch(const FlowStep& step) {
    m_html << "<div class=\"mismatch\"><h4>" << Percent(step.share.value_or(0))
           << " of the pixels differ (tolerance " << Percent(step.tolerance.value_or(0))
           << ")</h4>\n<p><code>" << EscapeMarkup(step.command) << "</code> ("
           << EscapeMarkup(fs::path(step.file).filename().string()) << " line " << step.line
           << ")</p>\n";
    const std::string expected = m_files.ImageSource(step.expected);
    const std::string actual = m_files.ImageSource(step.actual);
    // The stage compares two pictures, so it is left out unless both have a source.
    if (!expected.empty() && !actual.empty()) {
        // The actual picture over the expected one, the same pixels under each other: the
        // slider moves the cut between them, Blink shows one then the other.
        m_html << "<div class=\"compare\"><div class=\"stage\"><img class=\"expected\" "
                  "alt=\"expected\" "
               << expected << "><img class=\"actual\" alt=\"actual\" " << actual
               << "><div class=\"cut\"></div>";
        // Masks are in the expected picture's pixels while the stage is scaled by the page, so
        // they are placed in percent: in a picture 400 wide, x = 100 and w = 50 become left 25 %
        // and width 12.5 %. A picture of unknown size gets no masks, which also keeps the
        // divisions from a zero divisor.
        const auto [width, height] = PngSize(step.expected);
        if (width > 0 && height > 0)
            for (const auto& [x, y, w, h] : step.masks) {
                char style[160];
                std::snprintf(
                    style, sizeof style, "left:%.3f%%;top:%.3f%%;width:%.3f%%;height:%.3f%%",
                    100.0 * x / width, 100.0 * y / height, 100.0 * w / width, 100.0 * h / height);
                m_html << "<div class=\"mask\" title=\"masked\" style=\"" << style << "\"></div>";
            }
        m_html << "</div>\n<div class=\"controls\"><span>actual</span><input class=\"slider\" "
                  "type=\"range\" min=\"0\" max=\"100\" value=\"50\" aria-label=\"actual or "
                  "expected\"><span>expected</span><button class=\"blink\" "
                  "type=\"button\">Blink</button></div></div>\n";
    }
    Picture(step.expected, "expected");
    Picture(step.actual, "actual");
    Picture(step.diff, "diff");
    m_html << "</div>\n";
}

void Page::FailureScene(const FlowResult& result) {
    if (result.failureShot.empty() && result.failureDump.empty()) return;
    m_html << "<h4>At the failure</h4>\n";
    if (!result.failureShot.empty()) Picture(result.failureShot, "the screen at the failing line");
    if (result.failureDump.empty()) return;
    // The loop overwrites the target at each failed step, so the last one decides; if its command
    // names no node, the target ends up empty.
    DumpTarget target;
    for (const FlowStep& step : result.steps)
        if (!step.passed) target = TargetOfCommand(step.command);
    int marked = 0;
    // The tree is built before the summary is written because the summary's wording needs the
    // count: nodes marked, no node to look for, or a node looked for and not found.
    const std::string tree = NodeDumpHtml(FileText(result.failureDump), target, marked);
    m_html << "<details class=\"fold dump\" open><summary>node dump"
           << (marked           ? ", the node the failing line looked for marked"
               : target.Empty() ? ""
                                : ": the node the failing line looked for is not in it")
           << "</summary>\n"
           << tree << "</details>\n";
}

void Page::Steps(const FlowResult& result) {
    if (result.steps.empty()) return;
    m_html << "<table class=\"steps\"><tr><th>file</th><th>line</th><th>command</th><th>start</th>"
              "<th>time</th><th>screen</th></tr>\n";
    // A step's screenshot is named relative to the flow's artefacts folder, unlike the pictures
    // Mismatch uses, which are taken as they stand.
    const fs::path folder(result.artefacts);
    for (const FlowStep& step : result.steps) {
        m_html << "<tr class=\"" << (step.passed ? "passed" : "failed") << "\"><td>"
               << EscapeMarkup(fs::path(step.file).filename().string()) << "</td><td class=\"num\">"
               << step.line << "</td><td><code>" << EscapeMarkup(step.command)
               << "</code></td><td class=\"num\">" << Seconds(step.start)
               << "</td><td class=\"num\">" << Seconds(step.seconds) << "</td><td>";
        if (!step.screenshot.empty()) {
            const fs::path shot = folder / step.screenshot;
            // Without a source the cell stays empty, but the row is still closed, so the table
            // keeps its shape.
            const std::string source = m_files.ImageSource(shot);
            if (!source.empty())
                m_html << "<img class=\"zoom\" loading=\"lazy\" alt=\""
                       << EscapeMarkup(shot.filename().string()) << "\" " << source << ">";
        }
        m_html << "</td></tr>\n";
    }
    m_html << "</table>\n";
}

// The title is written unescaped and so must be plain fixed text, as the literals passed by Flow
// are; the text itself is escaped.
void Page::Fold(const char* title, const std::string& text) {
    m_html << "<details class=\"fold\"><summary>" << title << "</summary><pre>"
           << EscapeMarkup(text) << "</pre></details>\n";
}

// Writes one flow, folded when it passed and open otherwise. The status name serves both as the
// badge's text and as a class, so a style rule such as .badge.failed takes effect only when
// StatusName returns that very word.
void Page::Flow(const FlowOutcome& outcome) {
    const FlowResult& result = outcome.result;
    const char* status = StatusName(result.status);
    const bool passed = result.status == FlowResult::Status::kPassed;
    m_html << "<details class=\"flow " << status << "\"" << (passed ? "" : " open")
           << "><summary><span class=\"badge " << status << "\">" << status << "</span> "
           << EscapeMarkup(outcome.flow.path) << " — " << Seconds(result.seconds) << "</summary>\n";
    if (!result.message.empty())
        m_html << "<pre class=\"message\">" << EscapeMarkup(result.message) << "</pre>\n";
    // A diff picture is what makes a step count as a mismatch here; a step that failed for another
    // reason shows up in the message, the failure scene and the step table.
    for (const FlowStep& step : result.steps)
        if (!step.diff.empty()) Mismatch(step);
    FailureScene(result);
    Steps(result);
    if (!result.recordings.empty()) {
        m_html << "<h4>Recordings</h4>\n";
        for (const std::string& file : result.recordings)
            Picture(file, fs::path(file).filename().string());
    }
    Fold("application log", result.log);
    if (!result.serverLog.empty()) Fold("server log", result.serverLog);
    m_html << "</details>\n";
}

std::string PageHtml(const SuiteResult& suite, ReportFiles& files) {
    Page page(files);
    // Failures first, each group in the suite's order: the page opens on what needs a look.
    std::vector<const FlowOutcome*> order;
    // Pointers into suite.flows spare copying the outcomes; they hold because the suite is const
    // here and outlives the list.
    for (const FlowOutcome& outcome : suite.flows) order.push_back(&outcome);
    // Outcomes for which this returns true move to the front. Passed A, failed B, passed C and
    // error D come out as B, D, A, C.
    std::stable_partition(order.begin(), order.end(), [](const FlowOutcome* outcome) {
        return outcome->result.status != FlowResult::Status::kPassed;
    });
    for (const FlowOutcome* outcome : order) page.Flow(*outcome);

    const int interrupted = suite.Count(FlowResult::Status::kInterrupted);
    std::ostringstream html;
    // The dialog and the embedded table stand before the script because it looks them up as soon
    // as it runs. The interrupted count is mentioned only when it is not zero.
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>Tolvex flows</title><style>"
         << kReportStyle << "</style></head><body>\n<h1>Tolvex flows</h1>\n<p class=\"sum\">"
         << suite.Count(FlowResult::Status::kPassed) << " passed, "
         << suite.Count(FlowResult::Status::kFailed) << " failed, "
         << suite.Count(FlowResult::Status::kError) << " with a script error, "
         << (interrupted ? std::to_string(interrupted) + " interrupted, " : "") << "in "
         << Seconds(suite.seconds) << " (started " << EscapeMarkup(suite.started) << ")</p>\n"
         << page.Html() << "<dialog id=\"full\"><img id=\"full-img\" alt=\"\"></dialog>\n"
         << files.EmbeddedTable() << "<script>" << kReportScript << "</script>\n</body></html>\n";
    return html.str();
}

}  // namespace

// The page is built first, since that is when ReportFiles meets the pictures and can record an
// error. RemoveUnused comes last, so a failure in building or in replacing index.html returns
// before that clean-up starts.
bool WriteHtmlReport(const SuiteResult& suite, const std::string& folder, std::string& error) {
    ReportFiles files{fs::absolute(folder)};
    const std::string html = PageHtml(suite, files);
    if (!files.Error().empty()) {
        error = files.Error();
        return false;
    }
    if (!ReplaceFile((fs::path(folder) / "index.html").string(), html, error)) return false;
    files.RemoveUnused();
    return true;
}

// The same page with an empty path in place of a report folder. There is no folder to tidy
// afterwards, so the outcome is that of ReplaceFile.
bool WriteHtmlPage(const SuiteResult& suite, const std::string& file, std::string& error) {
    ReportFiles files{fs::path()};
    return ReplaceFile(file, PageHtml(suite, files), error);
}

}  // namespace desktop
