// tolvex-layout: checks the main screen's layout file against what the screen code finds
// in it, and draws it to a PNG with chosen panels on screen.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/script/Script.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/image/Image.h"
#include "platform/json/JsonRead.h"
#include "platform/render/SceneRenderer.h"
#include "screen/DesignSize.h"
#include "tools/tolvex-layout/LayoutContract.h"
#include "tools/tolvex-layout/LayoutPreview.h"
#include "version/BuildVersion.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvex-layout check FILE\n"
    "       tolvex-layout render FILE OUT.png [--show PANEL]... [--size WxH] [--sample]\n"
    "                            [--rows N] [--list 0|1] [--set NAME=TEXT]...\n"
    "       tolvex-layout --help | --version\n"
    "  check           the layout file against what the screen code finds in it\n"
    "  render          draw it to a PNG picture\n"
    "  --show PANEL    bring a panel of the root (and its box) on screen\n"
    "  --size WxH      frame size in pixels (default 1080x1920), design scaled to fit\n"
    "  --sample        sample figures, request rows and transfer numbers\n"
    "  --rows N        rows per list with --sample (default 3)\n"
    "  --list I        show request list I (0 pending, 1 completed)\n"
    "  --set NAME=TEXT set a text, field or button title by name (\\n breaks the line)\n";

// Gives 2 as the exit status, apart from the 1 that Check and Render return when a file or a name
// fails, so a calling script can tell a bad command line from a bad layout.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The engine the loader and the renderer work in: silent, assets beside the layout.
struct Workbench {
    explicit Workbench(const std::string& file) : engine(engine::AudioEngine::Output::kSilent) {
        // A bare file name such as "main.json" has an empty parent path, so "." stands in for it;
        // "ui/main.json" gives "ui".
        auto folder = std::filesystem::path(file).parent_path();
        engine.GetAssetPaths().SetSearchPaths({folder.empty() ? "." : folder});
    }
    engine::UiEngine engine;
};

// Returns 0 only when the layout loads, parses and breaks no rule. Its findings, load and parse
// errors included, go to stdout as the command's result, while Render reports on stderr.
int Check(const std::string& file) {
    Workbench bench(file);
    auto loaded = engine::LayoutLoader::Load(file);
    if (!loaded.root) {
        std::printf("%s\n", loaded.error.c_str());
        return 1;
    }
    // The loader may have found FILE in the asset folder; the contract reads FILE itself.
    nlohmann::json doc;
    std::string error;
    if (!jsonread::ParseFile(file, doc, error)) {
        std::printf("%s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    auto problems = LayoutContract::Check(doc, bench.engine.GetAssetPaths().GetSearchPaths()[0]);
    for (const auto& p : problems) std::printf("%s: %s\n", file.c_str(), p.c_str());
    if (problems.empty()) std::printf("%s: layout contract kept\n", file.c_str());
    return problems.empty() ? 0 : 1;
}

// Works in two stages: the loop applies --show at once and only collects the other options, then
// sample, list and texts are applied in a fixed order, whatever their order on the command line.
// The picture is written last, so an earlier failure leaves no new PNG.
int Render(const std::string& file, const std::string& out, const std::vector<std::string>& args) {
    Workbench bench(file);
    auto loaded = engine::LayoutLoader::Load(file);
    if (!loaded.root) {
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
        return 1;
    }
    LayoutPreview preview(*loaded.root);
    // One frame pixel to a design point unless --size says otherwise.
    int width = int(kDesignSize.width), height = int(kDesignSize.height), rows = 3, list = -1;
    bool sample = false;
    std::vector<std::pair<std::string, std::string>> texts;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options other than --sample take a value, so one standing last is a usage error. This
        // test also keeps each args[++i] below inside the vector.
        bool last = i + 1 >= args.size();
        if (a == "--sample") {
            sample = true;
        } else if (last) {
            return Usage();
        } else if (a == "--show") {
            // The increment moves i onto the panel's name, so args[i] in the message is the name
            // and not the option.
            if (!preview.Show(args[++i])) {
                std::fprintf(stderr, "%s: no panel %s\n", file.c_str(), args[i].c_str());
                return 1;
            }
        } else if (a == "--size") {
            // Both numbers must be read: "1080" alone converts one and ends in the usage text. The
            // upper bound of 8192 a side limits the memory the frame takes.
            if (std::sscanf(args[++i].c_str(), "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0 || width > 8192 || height > 8192)
                return Usage();
        } else if (a == "--rows") {
            rows = std::atoi(args[++i].c_str());
            // Zero is allowed and asks for lists without rows. The number has an effect only
            // together with --sample.
            if (rows < 0 || rows > 100) return Usage();
        } else if (a == "--list") {
            list = std::atoi(args[++i].c_str());
        } else if (a == "--set") {
            const std::string& pair = args[++i];
            // The first '=' splits the pair, so the text may hold more of them: "Title=a=b" sets
            // Title to "a=b", and "Title=" sets an empty text.
            size_t eq = pair.find('=');
            if (eq == std::string::npos) return Usage();
            texts.emplace_back(pair.substr(0, eq),
                               desktop::UnescapeLineBreaks(pair.substr(eq + 1)));
        } else {
            return Usage();
        }
    }
    // Sample data goes in before the texts, so that a --set on the same node replaces the sample
    // figure; in the other order the sample would overwrite it.
    if (sample) preview.FillSample(rows);
    // The initial -1 means that no --list was given and leaves the lists as they are.
    if (list >= 0 && !preview.ShowList(list)) {
        std::fprintf(stderr, "%s: no request list %d\n", file.c_str(), list);
        return 1;
    }
    // Applied in command-line order, so the later of two texts for one name stays.
    for (const auto& [name, text] : texts)
        if (!preview.SetText(name, text)) {
            std::fprintf(stderr, "%s: no text named %s\n", file.c_str(), name.c_str());
            return 1;
        }
    image::Image frame(width, height);
    // The fit takes the design size the layout file gives; kDesignSize only sets the default
    // frame. A 1080x1920 design in a 540x960 frame is drawn at half scale.
    render::SceneRenderer(bench.engine.GetTextureCache())
        .Draw(*loaded.root, engine::ShowAll::Fit(loaded.designSize, width, height), frame);
    std::string error;
    if (!frame.WritePng(out, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("%s\n", BuildVersionLine("tolvex-layout").c_str());
        return 0;
    }
    if (args.size() == 2 && args[0] == "check") return Check(args[1]);
    // The command, the layout and the picture come first; what follows, possibly nothing, goes to
    // Render as options.
    if (args.size() >= 3 && args[0] == "render")
        return Render(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    return Usage();
}
