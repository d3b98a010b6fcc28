/*
 * Keeps string pairs in memory and in one file that several processes may share. Reads are
 * answered from m_mapValues; each change goes through Update, which locks, reads the file afresh,
 * applies just that change and has Write replace the file. The map then takes over the merged
 * result, so changes made by others show up here after the next successful update. m_mutex orders
 * the threads of this process, the lock file orders the processes.
 */
#include "platform/engine/resources/KeyValueStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/engine/resources/AssetPaths.h"
#include "platform/engine/resources/SharedFile.h"
#include "platform/log/PlatformLog.h"
#include "util/RegularFile.h"

namespace engine {

namespace {

constexpr std::string_view kHeader = "tolvex-kv 1\n";
// Marks a complete file: one cut short lacks it and fails to decode.
constexpr std::string_view kTrailer = "end\n";
constexpr std::string_view kTemporaryMark = ".tmp-";

// Reads digits that must be followed by `end`, and leaves pos just past it. On "3 5\n" the first
// call gives 3 and stops at the 5. A sign, an overflow or a missing end character fails and leaves
// pos alone.
bool ReadNumber(std::string_view text, size_t& pos, char end, size_t& number) {
    const auto* first = text.data() + pos;
    const auto* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || ptr == first || ptr == last || *ptr != end) return false;
    pos = static_cast<size_t>(ptr - text.data()) + 1;
    return true;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // One write may take only part of the data, so the loop goes on from what was accepted. An
        // interrupted call is repeated; a result of zero counts as failure, which keeps the loop
        // from spinning.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Far more than a user id and the few settings the application keeps.
constexpr size_t kMaxFileBytes = 1024 * 1024;

// What reading the file found. Only kMissing may be taken as an empty store.
struct Reading {
    enum class State { kMissing, kUnreadable, kDamaged, kRead };
    State state = State::kMissing;
    std::string problem;  // what is wrong with a kUnreadable file
    KeyValueStore::Values values;
};

Reading ReadFile(const std::filesystem::path& file) {
    Reading reading;
    std::string text;
    // A FIFO or a device in the file's place is refused at once, never waited on.
    const CReadResult read = ReadRegularFile(file.string(), kMaxFileBytes, text);
    if (read.m_eFault == EReadFault::kMissing) return reading;
    if (!read) {
        reading.state = Reading::State::kUnreadable;
        reading.problem = read.m_strReason;
        return reading;
    }
    reading.state = KeyValueStore::Decode(text, reading.values) ? Reading::State::kRead
                                                                : Reading::State::kDamaged;
    return reading;
}

}  // namespace

// Entries are "<key length> <value length>\n<key><value>\n", so any bytes survive.
std::string KeyValueStore::Encode(const Values& values) {
    std::string out(kHeader);
    for (const auto& [key, value] : values) {
        // The key "ab" with the value "xyz" becomes "2 3\nabxyz\n". Lengths count bytes, so keys
        // and values may hold spaces or newlines.
        out += std::to_string(key.size()) + " " + std::to_string(value.size()) + "\n";
        out += key;
        out += value;
        out += '\n';
    }
    out += kTrailer;
    return out;
}

bool KeyValueStore::Decode(std::string_view text, Values& values) {
    if (text.substr(0, kHeader.size()) != kHeader) return false;
    size_t pos = kHeader.size();
    // The rest must equal the trailer exactly, so anything after it makes the text invalid.
    while (text.substr(pos) != kTrailer) {
        size_t keyLength = 0, valueLength = 0;
        if (!ReadNumber(text, pos, ' ', keyLength) || !ReadNumber(text, pos, '\n', valueLength))
            return false;
        // Lengths are compared with what is left by subtraction, since adding two huge ones could
        // wrap around. At least one byte must remain for the closing newline: with 20 bytes left
        // and a key of 5, a value of 14 passes and 15 fails. This also keeps pos within the text
        // for substr.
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
    // Memory changes first, so when Update fails and the call returns false, this process still
    // sees the new value until a later successful update replaces the map.
    m_mapValues[key] = value;
    return Update([&](Values& values) { values[key] = value; });
}

bool KeyValueStore::DeleteValueForKey(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_mapValues.erase(key);
    return Update([&](Values& values) { values.erase(key); });
}

// Reads without the lock file: Write swaps the file by rename, so a reader gets either the old
// content or the new. A file with problems is only logged here; Update deals with it.
void KeyValueStore::Load() {
    Reading reading = ReadFile(m_file);
    switch (reading.state) {
        case Reading::State::kMissing:
            break;
        case Reading::State::kUnreadable:
            PlatformLog("key-value store %s: %s", m_file.c_str(), reading.problem.c_str());
            break;
        case Reading::State::kDamaged:
            PlatformLog("key-value store %s is damaged; starting empty", m_file.c_str());
            break;
        case Reading::State::kRead:
            m_mapValues = std::move(reading.values);
            break;
    }
}

// Callers hold m_mutex. Each early return leaves m_mapValues as the caller set it.
bool KeyValueStore::Update(const std::function<void(Values&)>& change) {
    const auto folder = m_file.parent_path();
    if (!folder.empty() && !AssetPaths::CreatePrivateFolder(folder)) {
        PlatformLog("key-value store: cannot create %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    // The lock sits on a file of its own because the store file is replaced by each rename; a lock
    // on it would stay with the old file while others lock the new one.
    const FileLock lock(m_file.string() + ".lock");
    if (!lock.Held()) {
        PlatformLog("key-value store: cannot lock %s: %s", m_file.c_str(), std::strerror(errno));
        return false;
    }
    // Read again under the lock to keep what others wrote. If this store loaded a=1 and another
    // process has since added b=2, setting c=3 writes all three.
    Reading current = ReadFile(m_file);
    if (current.state == Reading::State::kUnreadable) {
        PlatformLog("key-value store %s: %s; not writing over it", m_file.c_str(),
                    current.problem.c_str());
        return false;
    }
    if (current.state == Reading::State::kDamaged) {
        const std::string bad = m_file.string() + ".bad";
        if (std::rename(m_file.c_str(), bad.c_str()) != 0) {
            PlatformLog("key-value store %s is damaged and cannot be kept aside: %s",
                        m_file.c_str(), std::strerror(errno));
            return false;
        }
        PlatformLog("key-value store %s is damaged; kept as %s", m_file.c_str(), bad.c_str());
    }
    // Done under the lock, when no other holder can be in the middle of writing its temporary.
    RemoveTemporaries(m_file, kTemporaryMark);
    change(current.values);
    if (!Write(current.values)) return false;
    m_mapValues = std::move(current.values);
    return true;
}

bool KeyValueStore::Write(const Values& values) const {
    std::string temporary;
    const int fd = CreateTemporary(m_file, kTemporaryMark, temporary);
    if (fd < 0) {
        PlatformLog("key-value store: cannot write %s: %s", temporary.c_str(),
                    std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the
    // store's name on an empty or partial file.
    const bool written = WriteAll(fd, Encode(values)) && ::fsync(fd) == 0;
    // close may change errno, so the cause of a failed write is saved for the message. A failed
    // rename sets errno later, hence the choice below.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), m_file.c_str()) != 0) {
        PlatformLog("key-value store: cannot write %s: %s", m_file.c_str(),
                    std::strerror(written ? errno : savedErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    const auto folder = m_file.parent_path();
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new file is in place, so a folder that cannot be opened does not turn the result
    // into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace engine
