#pragma once
// The JSON that a program printed or a script wrote, read as a test reads it: a fault
// fails the test with where the text came from, the place and the reason, and gives null
// (whose use fails the test in turn, never the test program).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/JsonRead.h"

inline nlohmann::json ParsedJson(const std::string& text, const std::string& source) {
    nlohmann::json doc;
    std::string error;
    if (!jsonread::Parse(text, doc, error)) ADD_FAILURE() << source << ": " << error;
    return doc;
}
