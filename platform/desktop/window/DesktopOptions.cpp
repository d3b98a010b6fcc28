/*
 * Turns the launcher's arguments into a DesktopOptions and holds the usage text. One pass from
 * left to right answers help and version at once, sets the plain switches, and then handles the
 * options that take a value. Rules that join several options wait until the pass is over, so the
 * order on the command line does not matter to them. A failure returns kError with a message, and
 * by then the struct may already hold the options read before it, so its values count only after
 * kRun.
 */
#include "platform/desktop/window/DesktopOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace desktop {

// The defaults quoted here (540x960, 3 seconds) are plain text that repeats the initialisers of
// DesktopOptions, and the accepted forms repeat the checks in the parser. A change in either place
// has to be made in both.
const char* const kDesktopUsage =
    "usage: tolvex [--headless] [--script FILE [--report DIR] [--check] [--update-baselines]]\n"
    "              [--size WxH] [--record FILE.webp] [--record-flow FILE] [--call-seconds N]\n"
    "              [--call-fails]\n"
    "              [--verbose] [--clock virtual|real] [--flow-timeout S] [--show-damage]\n"
    "       tolvex --help | --version\n"
    "  --headless        no window; frames run without drawing\n"
    "  --script FILE     run an automation script (the README's \"Automation scripts\";\n"
    "                    installed: share/doc/tolvex/scripts.md)\n"
    "  --report DIR      write the script's steps (DIR/steps.jsonl) and a failure's\n"
    "                    screenshot and dump (DIR/failure.png, DIR/failure.json) there\n"
    "  --check           only check the script and its sub-scripts (syntax, node paths\n"
    "                    against the layout, server lines): exit 0, or 2 listing each fault\n"
    "  --update-baselines  every expect-screenshot writes the screen as its new baseline\n"
    "                    (baselines/WxH/NAME.png beside the script) instead of comparing\n"
    "  --screenshots steps  a screenshot after every step that changed the screen, into\n"
    "                    the report folder (DIR/steps/), named in the step's line\n"
    "  --size WxH        the window's first size, or the headless screen (default 540x960)\n"
    "  --record FILE     record the screen as shown, overlay included, until the end, as an\n"
    "                    animated WebP (FILE ending in .webp)\n"
    "  --record-flow FILE  write what you do in the window as a flow (taps, holds, swipes,\n"
    "                    typing, background and foreground; a password as ${PASSWORD}),\n"
    "                    FILE replaced whole after every line and finished at any end\n"
    "  --call-seconds N  how long a call keeps the application in the background (default 3)\n"
    "  --call-fails      the dialer refuses every call; the application stays in front\n"
    "  --verbose         diagnostic lines on standard error instead of the log file\n"
    "                    (TOLVEX_LOG_FILE, default tolvex.log in the data folder)\n"
    "  --clock KIND      the application's clock: virtual (time jumps to what is due next\n"
    "                    while nothing is in flight on a socket; headless only, the default\n"
    "                    for a headless script) or real (the wall clock, the default)\n"
    "  --flow-timeout S  the script fails once S seconds have passed on the application's\n"
    "                    clock (or on the wall clock) while it still runs\n"
    "  --show-damage     outline in red what each frame of the window redrew\n"
    "The window draws what changed and presents through SDL's window surface where no GPU\n"
    "is found, through a texture where one is (SDL_FRAMEBUFFER_ACCELERATION=0 or 1 chooses);\n"
    "the log says which (\"window: presents through ...\").\n"
    "The server comes from TOLVEX_SERVER_IP and TOLVEX_SERVER_PORT, the data folder from\n"
    "TOLVEX_DATA_DIR, the assets from TOLVEX_ASSETS_DIR (default: the installation's).\n";

namespace {

// Seconds from 0 to `most`; false when the text is no such number.
bool ParseSeconds(const std::string& value, double most, double& seconds) {
    // from_chars works on a range and ignores the locale, so the decimal sign is a point wherever
    // the program runs.
    const char* end = value.data() + value.size();
    auto [ptr, problem] = std::from_chars(value.data(), end, seconds);
    // The whole text must be used up: "3s" parses as 3 but stops at the s and is refused, and an
    // empty text is an error from the start. from_chars also accepts "inf" and "nan", hence the
    // isfinite test. A number out of range, such as -5, has already been stored in `seconds` when
    // false comes back.
    return problem == std::errc() && ptr == end && std::isfinite(seconds) && seconds >= 0 &&
           seconds <= most;
}

}  // namespace

OptionsOutcome ParseDesktopOptions(const std::vector<std::string>& args, DesktopOptions& options,
                                   std::string& error) {
    // Kept as text until the end, because the default depends on --headless and --script, which
    // may still follow. Empty means that no --clock was given.
    std::string clock;
    // A repeated option overwrites the earlier one, so the last --size counts.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help and version end the parse where they stand: "--help --bogus" gives the help, while
        // "--bogus --help" fails on the first argument.
        if (a == "--help" || a == "-h") return OptionsOutcome::kHelp;
        if (a == "--version") return OptionsOutcome::kVersion;
        if (a == "--show-damage") {
            options.showDamage = true;
            continue;
        }
        // The conditional yields the field itself, not a copy, so the one assignment sets
        // whichever field the option names.
        if (a == "--headless" || a == "--check" || a == "--verbose") {
            (a == "--check"     ? options.check
             : a == "--verbose" ? options.verbose
                                : options.headless) = true;
            continue;
        }
        if (a == "--call-fails" || a == "--update-baselines") {
            (a == "--call-fails" ? options.callFails : options.updateBaselines) = true;
            continue;
        }
        // What gets past this test takes a value. The last branch of the chain below relies on it:
        // it tests no name and treats what is left as --call-seconds, so a new option with a value
        // needs both an entry here and a branch of its own before that one.
        if (a != "--script" && a != "--report" && a != "--size" && a != "--call-seconds" &&
            a != "--record" && a != "--record-flow" && a != "--screenshots" && a != "--clock" &&
            a != "--flow-timeout") {
            error = "unknown option " + a;
            return OptionsOutcome::kError;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return OptionsOutcome::kError;
        }
        // The next argument is the value whatever it looks like: "--script --check" names a script
        // file "--check" and does not switch checking on. The increment keeps the loop from
        // reading it again as an option.
        const std::string& value = args[++i];
        if (a == "--record-flow") {
            options.flowFile = value;
        } else if (a == "--script" || a == "--report") {
            (a == "--script" ? options.scriptFile : options.reportDir) = value;
        } else if (a == "--screenshots") {
            if (value != "steps") {
                error = "--screenshots expects steps, not " + value;
                return OptionsOutcome::kError;
            }
            options.stepScreenshots = true;
        } else if (a == "--record") {
            // Five characters are the bare ending ".webp" with no name before it. The comparison
            // is by exact case, so "a.WEBP" is refused.
            if (!value.ends_with(".webp") || value.size() == 5) {
                error = "--record expects a FILE ending in .webp, not " + value;
                return OptionsOutcome::kError;
            }
            options.recordFile = value;
        } else if (a == "--size") {
            if (!ParseScreenSize(value, options.width, options.height)) {
                error = "--size expects WxH, each 1 to " + std::to_string(kMaxScreenSide) +
                        ", not " + value;
                return OptionsOutcome::kError;
            }
        } else if (a == "--clock") {
            if (value != "virtual" && value != "real") {
                error = "--clock expects virtual or real, not " + value;
                return OptionsOutcome::kError;
            }
            clock = value;
        } else if (a == "--flow-timeout") {
            // ParseSeconds accepts 0, but in flowTimeout a 0 stands for no limit, so it is refused
            // as a given value.
            if (!ParseSeconds(value, 86400, options.flowTimeout) || options.flowTimeout == 0) {
                error =
                    "--flow-timeout expects a number of seconds above 0 up to 86400, not " + value;
                return OptionsOutcome::kError;
            }
        } else if (!ParseSeconds(value, 3600, options.callSeconds)) {
            error = "--call-seconds expects a number of seconds from 0 to 3600, not " + value;
            return OptionsOutcome::kError;
        }
    }
    // Tested after the loop, since --headless may come after --clock.
    if (clock == "virtual" && !options.headless) {
        error = "--clock virtual needs --headless: the window runs on the wall clock";
        return OptionsOutcome::kError;
    }
    // Without --clock, "--headless --script a" gets the virtual clock and "--script a" the wall
    // clock. With "--clock real" the result is false even for a headless script.
    options.virtualClock =
        clock.empty() ? options.headless && !options.scriptFile.empty() : clock == "virtual";
    if (options.check && !options.flowFile.empty()) {
        error = "--record-flow and --check do not go together: --check runs nothing";
        return OptionsOutcome::kError;
    }
    // An empty name counts as no script, so --script with an empty value ends here as well.
    if (options.check && options.scriptFile.empty()) {
        error = "--check needs --script FILE";
        return OptionsOutcome::kError;
    }
    // File and folder names have been taken as text; whether they exist or can be written has not
    // been looked at.
    return OptionsOutcome::kRun;
}

}  // namespace desktop
