/*
 * Turns picture files into the attributes an HTML page shows them by, storing the bytes under a
 * name derived from their hash. ImageSource does the storing, into a folder or into m_embedded,
 * and remembers its answer for each path. The two closing steps depend on it: EmbeddedTable holds
 * what ImageSource has collected so far, and RemoveUnused deletes what it has not recorded, so
 * both belong after the last ImageSource call.
 */
#include "platform/desktop/runner/ReportFiles.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/desktop/runner/FileText.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// 128 bits of the content's SHA-256: no two pictures of a report share a name.
std::string ContentName(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string name;
    // 16 bytes give 32 digits, the length RemoveUnused looks for; change both together.
    for (unsigned i = 0; i < 16 && i < size; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 15];
    }
    return name;
}

std::string Base64(const std::string& bytes) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes become four characters; a short last group is filled up with zero bits and "=".
    // The single byte 0x4D gives the value 0x4D0000, whose first two groups of six bits are 19 and
    // 16, so the text is "TQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        unsigned value = 0;
        // Without the unsigned cast a byte from 0x80 up could be negative, and its sign bits would
        // spoil the bytes before it.
        for (size_t k = 0; k < 3; ++k)
            value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(value >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

const char* MediaType(const fs::path& file) {
    return file.extension() == ".webp" ? "image/webp" : "image/png";
}

}  // namespace

ReportFiles::ReportFiles(fs::path folder) : m_folder(std::move(folder)) {}

std::string ReportFiles::ImageSource(const fs::path& file) {
    const std::string key = file.lexically_normal().string();
    // Only successes are remembered: a file that could not be read is tried again on the next
    // call.
    if (const auto seen = m_byPath.find(key); seen != m_byPath.end()) return seen->second;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return "";
    const std::string bytes = FileText(file);
    if (bytes.empty()) return "";
    const std::string name = ContentName(bytes) + file.extension().string();
    std::string attributes;
    if (m_folder.empty()) {
        m_embedded.try_emplace(name,
                               std::string("data:") + MediaType(file) + ";base64," + Base64(bytes));
        attributes = "data-picture=\"" + name + "\"";
    } else {
        const fs::path target = m_folder / kReportFilesFolder / name;
        std::string error;
        fs::create_directories(target.parent_path(), ec);
        // The name stands for the content, so a file already there is not written again, yet it is
        // still recorded below as shown.
        if (!fs::exists(target, ec) && !ReplaceFile(target.string(), bytes, error)) {
            if (m_error.empty()) m_error = error;
            return "";
        }
        m_written.insert(name);
        attributes = std::string("src=\"") + kReportFilesFolder + "/" + name + "\"";
    }
    return m_byPath[key] = attributes;
}

std::string ReportFiles::EmbeddedTable() const {
    if (!m_folder.empty()) return "";
    const nlohmann::json table(m_embedded);
    // "</" cannot end the script early: JSON allows "<\/".
    std::string text = table.dump();
    // Moves past the three characters just put in, not the two that were found.
    for (size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 3)
        text.replace(at, 2, "<\\/");
    return "<script type=\"application/json\" id=\"pictures\">" + text + "</script>\n";
}

}  // namespace desktop

namespace desktop {

void ReportFiles::RemoveUnused() {
    if (m_folder.empty()) return;
    std::error_code ec;
    // Gathered first and removed after the loop, because it is unspecified whether a directory
    // iterator notices changes made while it runs.
    std::vector<fs::path> unused;
    for (const auto& entry : fs::directory_iterator(m_folder / kReportFilesFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // Only what a report names so: 32 hexadecimal digits and the picture's extension.
        const std::string stem = entry.path().stem().string();
        const bool ours =
            stem.size() == 32 && stem.find_first_not_of("0123456789abcdef") == std::string::npos &&
            (entry.path().extension() == ".png" || entry.path().extension() == ".webp");
        if (ours && !m_written.count(name)) unused.push_back(entry.path());
    }
    for (const fs::path& file : unused) fs::remove(file, ec);
}

}  // namespace desktop
