#pragma once
// Reads one value of config/dev.env, the development settings the tests share with the
// development server and the demo script.
#include <fstream>
#include <string>

inline std::string DevSetting(const std::string& name) {
    std::ifstream file(TOLVEX_SOURCE_DIR "/config/dev.env");
    const std::string prefix = name + "=";
    for (std::string line; std::getline(file, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    return {};
}
