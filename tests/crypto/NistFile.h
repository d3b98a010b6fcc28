/*
 * Parses "NAME = value" lines into records: a COUNT line opens a record under the current section,
 * and the lines after it fill that record until the next COUNT.
 */
#pragma once
// Reads a NIST AESAVS response file: its [ENCRYPT] and [DECRYPT] records.
#include <fstream>
#include <string>
#include <vector>

#include "Bytes.h"

struct NistRecord {
    bool encrypt = true;  // from the [ENCRYPT] section
    int count = 0;
    Bytes key, iv, plain, cipher;
};

inline std::string NistPath(const std::string& name) {
    return std::string(TOLVEX_SOURCE_DIR) + "/tests/crypto/data/nist/" + name;
}

inline std::vector<NistRecord> ReadNistFile(const std::string& name) {
    std::ifstream in(NistPath(name));
    // Throwing keeps a missing file apart from one that has no records.
    if (!in) throw std::runtime_error("cannot open " + NistPath(name));
    std::vector<NistRecord> records;
    bool encrypt = true;
    std::string line;
    while (std::getline(in, line)) {
        // With CRLF line ends the '\r' would stop the section names from matching and give the hex
        // values an odd length, which FromHex refuses.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[ENCRYPT]") encrypt = true;
        if (line == "[DECRYPT]") encrypt = false;
        const auto eq = line.find(" = ");
        // Comment lines may contain " = " too. line[0] is read only after " = " was found, so the
        // line is not empty.
        if (eq == std::string::npos || line[0] == '#') continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 3);
        if (name == "COUNT") {
            records.push_back({});
            records.back().encrypt = encrypt;
            records.back().count = std::stoi(value);
        } else if (records.empty()) {
            // Fields ahead of the first COUNT have no record to go to, and back() on an empty
            // vector is undefined.
            continue;
        } else if (name == "KEY") {
            records.back().key = FromHex(value);
        } else if (name == "IV") {
            records.back().iv = FromHex(value);
        } else if (name == "PLAINTEXT") {
            records.back().plain = FromHex(value);
        } else if (name == "CIPHERTEXT") {
            records.back().cipher = FromHex(value);
        }
    }
    return records;
}
