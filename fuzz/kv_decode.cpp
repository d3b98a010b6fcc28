// The key-value store's file decoding on any bytes; what decodes must encode to a text
// that decodes to the same values.
#include <map>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/engine/resources/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> values;
    if (!engine::KeyValueStore::Decode(text, values)) return 0;
    const std::string encoded = engine::KeyValueStore::Encode(values);
    std::map<std::string, std::string> again;
    FuzzCheck(engine::KeyValueStore::Decode(encoded, again), "an encoded store decodes");
    FuzzCheck(again == values, "decoding an encoded store gives its values");
    return 0;
}
