// The layout loader on any text: a node tree or one error, never a crash. No engine
// runs, so no picture is looked up.
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/engine/LayoutLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto loaded = engine::LayoutLoader::Parse(text, "fuzz.json");
    FuzzCheck((loaded.root != nullptr) == loaded.error.empty(),
              "a layout gives either a tree or an error");
    if (!loaded.root)
        FuzzCheck(loaded.error.starts_with("fuzz.json: "), "the error names the file");
    return 0;
}
