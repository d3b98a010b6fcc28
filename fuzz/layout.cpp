// The layout loader on any text: a node tree or one error, never a crash. What loads
// also goes through the layout tool's contract check, as `tolvex-layout check` does. No
// engine runs, so no picture is loaded; the check looks for them in a folder that does
// not exist.
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/json/JsonRead.h"
#include "tools/tolvex-layout/LayoutContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto loaded = engine::LayoutLoader::Parse(text, "fuzz.json");
    FuzzCheck((loaded.root != nullptr) == loaded.error.empty(),
              "a layout gives either a tree or an error");
    if (!loaded.root) {
        FuzzCheck(loaded.error.starts_with("fuzz.json: "), "the error names the file");
        return 0;
    }
    nlohmann::json doc;
    std::string error;
    FuzzCheck(jsonread::Parse(text, doc, error), "what loads parses");
    LayoutContract::Check(doc, "no-such-asset-folder");
    return 0;
}
