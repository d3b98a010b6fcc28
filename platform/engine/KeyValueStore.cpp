/*
 * Keeps string pairs in a map and mirrors them to one file, read once at construction and
 * rewritten whole after each change. Public calls hold the mutex throughout, and Save relies on
 * its caller holding it. Saving goes through a temporary file and a rename, so a reader finds
 * either the old contents or the new.
 */
#include "platform/engine/KeyValueStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/log/PlatformLog.h"

namespace engine {

namespace {

constexpr std::string_view kHeader = "tolvex-kv 1\n";
constexpr std::string_view kTrailer = "end\n";

// Entries are "<key length> <value length>\n<key><value>\n", so any bytes survive.
std::string Encode(const std::map<std::string, std::string>& values) {
    std::string out(kHeader);
    for (const auto& [key, value] : values) {
        // Key "ab" with value "xyz" becomes "2 3\nabxyz\n"; the lengths do the delimiting, so
        // blanks and newlines inside need no escaping.
        out += std::to_string(key.size()) + " " + std::to_string(value.size()) + "\n";
        out += key;
        out += value;
        out += '\n';
    }
    out += kTrailer;
    return out;
}

bool ReadNumber(std::string_view text, size_t& pos, char end, size_t& number) {
    const auto* first = text.data() + pos;
    const auto* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, number);
    // Rejects a missing number, one too large for size_t, and one not followed directly by `end`;
    // on success pos moves past that terminator.
    if (ec != std::errc() || ptr == first || ptr == last || *ptr != end) return false;
    pos = static_cast<size_t>(ptr - text.data()) + 1;
    return true;
}

bool Decode(std::string_view text, std::map<std::string, std::string>& values) {
    if (text.substr(0, kHeader.size()) != kHeader) return false;
    size_t pos = kHeader.size();
    // The trailer must be exactly what remains. An entry starts with a digit and cannot be
    // mistaken for it, and a file cut short fails in ReadNumber or the length checks.
    while (text.substr(pos) != kTrailer) {
        size_t keyLength = 0, valueLength = 0;
        if (!ReadNumber(text, pos, ' ', keyLength) || !ReadNumber(text, pos, '\n', valueLength))
            return false;
        // Lengths are compared by subtraction because adding huge ones could wrap around. The last
        // test keeps a byte for the closing newline, so pos stays within the text.
        if (keyLength > text.size() - pos || valueLength > text.size() - pos - keyLength ||
            text.size() - pos - keyLength - valueLength < 1)
            return false;
        std::string key(text.substr(pos, keyLength));
        pos += keyLength;
        values[key] = std::string(text.substr(pos, valueLength));
        pos += valueLength;
        if (text[pos++] != '\n') return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // A write may be interrupted or take just part of the data; the loop resumes at `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file) : m_file(std::move(file)) {
    Load();
}

std::string KeyValueStore::GetStringForKey(const std::string& key,
                                           const std::string& fallback) const {
    std::lock_guard lock(m_mutex);
    auto it = m_mapValues.find(key);
    return it == m_mapValues.end() ? fallback : it->second;
}

bool KeyValueStore::SetStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard lock(m_mutex);
    m_mapValues[key] = value;
    return Save();
}

bool KeyValueStore::DeleteValueForKey(const std::string& key) {
    std::lock_guard lock(m_mutex);
    // Deleting an absent key counts as success and leaves the file untouched.
    if (m_mapValues.erase(key) == 0) return true;
    return Save();
}

void KeyValueStore::Load() {
    std::ifstream in(m_file, std::ios::binary);
    if (!in) return;  // no file yet: empty store
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Decoded into a local map, so entries read before the damage was found do not reach the
    // store.
    std::map<std::string, std::string> values;
    if (!Decode(text, values)) {
        PlatformLog("key-value store %s is damaged; starting empty", m_file.c_str());
        return;
    }
    m_mapValues = std::move(values);
}

bool KeyValueStore::Save() const {
    std::error_code error;
    const auto folder = m_file.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    const auto temporary = m_file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        PlatformLog("key-value store: cannot write %s: %s", temporary.c_str(),
                    std::strerror(errno));
        return false;
    }
    // The data is synced before the rename; otherwise a crash could leave the new name on
    // incomplete contents.
    const bool written = WriteAll(fd, Encode(m_mapValues)) && ::fsync(fd) == 0;
    // close may overwrite errno, so the write's error is kept for the message below.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), m_file.c_str()) != 0) {
        PlatformLog("key-value store: cannot write %s: %s", m_file.c_str(),
                    std::strerror(written ? errno : savedErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened the save still succeeds, as the new file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace engine
