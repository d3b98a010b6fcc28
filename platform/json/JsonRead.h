#pragma once
// Parsing a JSON text without the library's exceptions: a fault (a syntax error, invalid
// UTF-8, a number beyond the double range) comes back as "line L, column C: reason", so
// each reader names its file in front of it and refuses the file as it refuses a bad field.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace jsonread {

// The whole text as one document. False with the fault and its place in error; doc is
// then null.
bool Parse(const std::string& text, nlohmann::json& doc, std::string& error);

// The whole file as one document. False with "cannot open: REASON", "cannot read: REASON",
// "not a regular file (a FIFO)", "larger than N bytes (M bytes)" or the
// fault and its place, as Parse gives it.
bool ParseFile(const std::filesystem::path& path, nlohmann::json& doc, std::string& error);

// The reason of one of the library's exceptions, without its bracketed id:
// "type must be string, but is number".
std::string Reason(const nlohmann::json::exception& e);

}  // namespace jsonread
