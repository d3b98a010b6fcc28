// The development server's data file on any text: a model or one refusal that names the
// file, the place and the reason, never a crash. A refused file leaves the model as it was.
#include <string>

#include "devserver/DataFile.h"
#include "devserver/ServiceModel.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ServiceModel model;
    std::string strError;
    if (ReadServiceModel(text, "fuzz.json", model, strError)) {
        FuzzCheck(strError.empty(), "a loaded file gives no error");
        return 0;
    }
    FuzzCheck(strError.starts_with("fuzz.json: "), "the refusal names the file");
    const size_t nPlaceEnd = strError.find(": ", 11);
    FuzzCheck(nPlaceEnd != std::string::npos && nPlaceEnd > 11 && nPlaceEnd + 2 < strError.size(),
              "the refusal names a place and a reason");
    FuzzCheck(model.Versions() == ServiceModel().Versions(), "a refused file leaves the model");
    return 0;
}
