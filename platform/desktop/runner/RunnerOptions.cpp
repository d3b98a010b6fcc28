/*
 * Turns the arguments of the suite runner into a RunnerOptions, and holds the usage text.
 * ParseRunnerOptions makes one pass from left to right, where each argument is a flag, a path, or
 * an option that takes the next argument as its value. It stops at the first fault with a message
 * in `error`. Rules that involve several options, or that need the whole line, are applied after
 * the loop, so the order in which options are given does not matter to them.
 */
#include "platform/desktop/runner/RunnerOptions.h"

#include <charconv>

#include "platform/desktop/runner/SuiteShard.h"
#include "platform/desktop/script/ScreenSize.h"

namespace desktop {

// The defaults and limits named here are typed by hand, so they must be kept in step with
// RunnerOptions and the checks in ParseRunnerOptions. The merge form is only described: the parser
// below has no case for it and would take the word "merge" as a path.
const char* const kRunnerUsage =
    "usage: tolvex test [OPTIONS] PATH...\n"
    "       tolvex test --help\n"
    "Runs flows (.tvs files; a folder's in name order, leaving out sub-flows named _*.tvs),\n"
    "each in a fresh application with a fresh data folder against its own development server.\n"
    "  -j N                  flows at once (default: the number of cores)\n"
    "  --tags A,B            only flows tagged with one of these (\"# tags: a, b\" in the\n"
    "                        comments that open the flow)\n"
    "  --exclude-tags A,B    leave out flows tagged with one of these\n"
    "  --junit FILE          a JUnit XML report\n"
    "  --html DIR            an HTML report, DIR/index.html with its pictures and\n"
    "                        recordings beside it (DIR/files/, one file per picture)\n"
    "  --html-single FILE    the HTML report as one self-contained page\n"
    "  --out DIR             screenshots, dumps and logs of each flow (default: the HTML\n"
    "                        folder, or out/flows)\n"
    "  --data FILE           the development server's data file (default: the demo data)\n"
    "  --server IP:PORT      use this server instead of starting one per flow\n"
    "  --flow-timeout S      stop a flow still running after S seconds (default 600): of\n"
    "                        the application's time on the virtual clock, and as long on\n"
    "                        the wall clock in any case\n"
    "  --clock virtual|real  the applications' clock: virtual (the default; time jumps to\n"
    "                        what is due next while nothing is in flight on a socket) or\n"
    "                        real (the wall clock: a flow at human pace)\n"
    "  --record NAME.webp    record each flow's screen as an animated WebP, into its folder\n"
    "  --record-failures     keep the recordings of failed flows only (named as --record\n"
    "                        says, or recording.webp)\n"
    "  --size WxH            the screen of every application (default 540x960); the\n"
    "                        baselines compared are the flow's baselines/WxH/\n"
    "  --update-baselines    every expect-screenshot that runs writes the screen as its\n"
    "                        baseline instead of comparing; the written ones are listed\n"
    "  --screenshots steps   a screenshot after every step that changed the screen, shown\n"
    "                        with its step in the HTML report\n"
    "  --shard K/N           run only the K-th of N parts of the suite (each flow in one\n"
    "                        part, the same parts for the same flow files)\n"
    "  --durations FILE      balance the parts by the flows' times in an earlier run (its\n"
    "                        durations.json; every run writes one, and results.json, into\n"
    "                        its --out folder)\n"
    "  --check               read every flow and sub-flow, check its node paths against the\n"
    "                        layout and its server lines, and exit (0, or 2 listing every\n"
    "                        fault); a run does this before any flow starts\n"
    "  --assets DIR          the application's assets (its layout) for every flow and the\n"
    "                        check (default: the installation's)\n"
    "  --call-seconds S      every application's dialer keeps it away S seconds (default 3)\n"
    "  --call-fails          every application's dialer refuses its calls\n"
    "Exit status: 0 when every flow passed, 1 when one failed, 2 for a usage or script error\n"
    "(every flow is parsed before any runs), 128 + N when signal N stopped the run.\n"
    "\n"
    "usage: tolvex test merge [--junit FILE] [--html DIR] [--html-single FILE] [--out DIR]\n"
    "                         OUT_DIR...\n"
    "Joins the results of several runs (the shards of one suite: their --out folders) into\n"
    "one JUnit and one HTML report; --out writes the joined results.json and durations.json.\n"
    "Exit status: 0 when every merged flow passed, 1 when one failed, 2 for a usage error or\n"
    "an unreadable results.json.\n";

namespace {

// Cuts at commas, trims spaces and tabs, and drops pieces with nothing left. "a, b" gives "a" from
// positions 0 to 1, then " b" trimmed to "b"; the last piece ends at size 4, so start becomes 5
// and the loop ends. Blank text or commas alone give an empty list, which the caller reports as an
// error.
std::vector<std::string> SplitTags(const std::string& text) {
    std::vector<std::string> tags;
    size_t start = 0;
    // start may equal the size, after a trailing comma or for empty text; substr allows that and
    // returns an empty piece.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string tag = text.substr(start, end - start);
        const size_t first = tag.find_first_not_of(" \t");
        const size_t last = tag.find_last_not_of(" \t");
        if (first != std::string::npos) tags.push_back(tag.substr(first, last - first + 1));
        start = end + 1;
    }
    return tags;
}

// Accepts a text only when the number uses all of it: for "8x" from_chars stops at the x, so ptr
// is not end. Leading spaces and a plus sign are refused too, and the locale plays no part.
// `value` may have been changed even when the result is false.
bool ParseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Expects `options` with its defaults, since only what the arguments name is set. A repeated
// option replaces its earlier value, except that tags and paths add up. After kError the options
// seen before the fault are already stored, so the caller must not run with them.
RunnerOptionsOutcome ParseRunnerOptions(const std::vector<std::string>& args,
                                        RunnerOptions& options, std::string& error) {
    const auto fail = [&](std::string why) {
        error = std::move(why);
        return RunnerOptionsOutcome::kError;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes effect at its own place: a fault further left is reported first, and nothing to
        // its right is looked at. Returning here also lets it work without a path.
        if (a == "--help" || a == "-h") return RunnerOptionsOutcome::kHelp;
        if (a == "--record-failures") {
            options.recordFailures = true;
            continue;
        }
        // There is no "--" to end the options, so a flow whose name begins with a dash has to be
        // given as ./-name.tvs. An empty argument is stored as a path as well.
        if (a.empty() || a[0] != '-') {
            options.paths.push_back(a);
            continue;
        }
        // The chained conditional picks the field to set. Its last arm takes whatever is left, so
        // a flag added to the condition needs its own arm or it would set updateBaselines.
        if (a == "--update-baselines" || a == "--check" || a == "--call-fails") {
            (a == "--check"        ? options.check
             : a == "--call-fails" ? options.callFails
                                   : options.updateBaselines) = true;
            continue;
        }
        // Each name here needs a branch in the chain below: one without it would reach the final
        // else and be read as a flow timeout. The value must be a separate argument, so
        // "--out=DIR" is an unknown option.
        const bool takesValue = a == "-j" || a == "--tags" || a == "--exclude-tags" ||
                                a == "--junit" || a == "--html" || a == "--out" || a == "--data" ||
                                a == "--server" || a == "--flow-timeout" || a == "--record" ||
                                a == "--size" || a == "--html-single" || a == "--shard" ||
                                a == "--durations" || a == "--screenshots" || a == "--clock" ||
                                a == "--assets" || a == "--call-seconds";
        if (!takesValue) return fail("unknown option " + a);
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        // The next argument is taken whatever it looks like, so "--tags --help" asks for a tag
        // named "--help". The increment keeps the loop from reading it again.
        const std::string& value = args[++i];
        if (a == "-j") {
            // Read as a double so that a fraction is noticed: 2.5 cast to int is 2, which differs,
            // and is refused, while "1e2" passes as 100. The range tests stand before the cast
            // because converting a double too large for int is undefined.
            double jobs = 0;
            if (!ParseNumber(value, jobs) || jobs < 1 || jobs > 256 ||
                jobs != static_cast<int>(jobs))
                return fail("-j expects a number of flows from 1 to 256, not " + value);
            options.jobs = static_cast<int>(jobs);
        } else if (a == "--tags" || a == "--exclude-tags") {
            auto tags = SplitTags(value);
            if (tags.empty())
                return fail(a + " expects tags separated by commas, not \"" + value + "\"");
            auto& into = a == "--tags" ? options.tags : options.excludeTags;
            // Appended, so "--tags a --tags b,c" selects by a, b and c.
            into.insert(into.end(), tags.begin(), tags.end());
        } else if (a == "--junit") {
            options.junitFile = value;
        } else if (a == "--html") {
            options.htmlFolder = value;
        } else if (a == "--html-single") {
            options.htmlPage = value;
        } else if (a == "--shard") {
            Shard shard;
            // ParseShard is handed `error` to fill, so its message goes out as it is, without
            // fail.
            if (!ParseShard(value, shard, error)) return RunnerOptionsOutcome::kError;
            options.shard = shard.index;
            options.shards = shard.count;
        } else if (a == "--durations") {
            options.durations = value;
        } else if (a == "--screenshots") {
            if (value != "steps") return fail("--screenshots expects steps, not " + value);
            options.stepScreenshots = true;
        } else if (a == "--out") {
            options.outFolder = value;
        } else if (a == "--data") {
            options.dataFile = value;
        } else if (a == "--server") {
            options.server = value;
        } else if (a == "--record") {
            // A name, not a path: every flow's recording lands in the flow's own folder.
            if (!value.ends_with(".webp") || value.size() == 5 ||
                value.find('/') != std::string::npos)
                return fail("--record expects a file name ending in .webp, not " + value);
            // At this point at least one character stands before the ending: the size test has
            // turned away a bare ".webp".
            options.recordName = value;
        } else if (a == "--assets") {
            options.assets = value;
        } else if (a == "--call-seconds") {
            double seconds = 0;
            if (!ParseNumber(value, seconds) || seconds < 0 || seconds > 3600)
                return fail("--call-seconds expects seconds from 0 to 3600, not " + value);
            // The number is parsed only to check it; the text is kept as typed, and an empty text
            // goes on meaning that the option was not given.
            options.callSeconds = value;
        } else if (a == "--size") {
            int width = 0, height = 0;
            if (!ParseScreenSize(value, width, height))
                return fail("--size expects WxH, each 1 to " + std::to_string(kMaxScreenSide) +
                            ", not " + value);
            // Written anew from the two parsed numbers instead of keeping the typed text.
            options.size = ScreenSizeText(width, height);
        } else if (a == "--clock") {
            if (value != "virtual" && value != "real")
                return fail("--clock expects virtual or real, not " + value);
            // Only two words get this far, so whatever is not "virtual" is "real".
            options.virtualClock = value == "virtual";
        } else {
            // The one listed option without a branch above is --flow-timeout, and its number is
            // parsed straight into the options.
            if (!ParseNumber(value, options.flowTimeout) || options.flowTimeout <= 0 ||
                options.flowTimeout > 86400)
                return fail("--flow-timeout expects seconds from 1 to 86400, not " + value);
        }
    }
    // Done after the loop because --record may follow --record-failures. An empty name means no
    // recording, so the default name is also what switches recording on here.
    if (options.recordFailures && options.recordName.empty())
        options.recordName = kDefaultRecordName;
    if (options.paths.empty()) return fail("no flow given (a .tvs file or a folder of them)");
    if (!options.server.empty()) {
        const size_t colon = options.server.rfind(':');
        double port = 0;
        if (colon == std::string::npos || colon == 0 ||
            !ParseNumber(options.server.substr(colon + 1), port) || port < 1 || port > 65535)
            return fail("--server expects IP:PORT, not " + options.server);
    }
    return RunnerOptionsOutcome::kRun;
}

}  // namespace desktop
