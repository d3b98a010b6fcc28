#pragma once
// Whole files as the tests read them, byte for byte. ReadFileText fails the calling test,
// naming the file, when it cannot be read: a missing file then shows as itself instead
// of as a mismatch against an empty text. ReadFileTextIfPresent is for a test to which a
// file that is not there is an outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// The file's bytes; nullopt when it cannot be opened or read.
inline std::optional<std::string> ReadFileTextIfPresent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

// The file's bytes, or "" with a failure of the calling test that names the file.
inline std::string ReadFileText(const std::filesystem::path& file) {
    std::optional<std::string> text = ReadFileTextIfPresent(file);
    if (!text) {
        ADD_FAILURE() << "cannot read " << file.string();
        return "";
    }
    return std::move(*text);
}
