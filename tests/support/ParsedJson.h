#pragma once
// The JSON that a program printed or a script wrote, read as a test reads it: a fault
// fails the test with where the text came from, the place and the reason, and gives null
// (whose use fails the test in turn, never the test program).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/JsonRead.h"

inline nlohmann::json ParsedJson(const std::string& strText, const std::string& strSource) {
    nlohmann::json doc;
    std::string strError;
    if (!jsonread::Parse(strText, doc, strError)) ADD_FAILURE() << strSource << ": " << strError;
    return doc;
}
