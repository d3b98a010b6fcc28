#pragma once
// KeyValueStore: persistent strings by key, in one file that several processes may share.
// Every change is a read-modify-write of the file under an exclusive advisory lock
// ("FILE.lock"), so concurrent writers never lose each other's keys, and it replaces the
// file atomically (a temporary file of its own, fsync, rename, fsync of the folder), so
// a reader or a crash sees the old or the new content, never a mix. Only a missing file
// counts as empty: a file that cannot be read is never written over, and a damaged one
// is kept as "FILE.bad" before a new one takes its place. The folder is created private
// (0700). Safe from any thread.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class KeyValueStore {
public:
    using Values = std::map<std::string, std::string>;

    explicit KeyValueStore(std::filesystem::path file);

    std::string GetStringForKey(const std::string& key, const std::string& fallback = "") const;
    // False when the file could not be written; the value is kept in memory anyway.
    bool SetStringForKey(const std::string& key, const std::string& value);
    bool DeleteValueForKey(const std::string& key);
    const std::filesystem::path& GetFile() const { return m_file; }

    // The file's text form. Decode is false for a text that is not one whole file.
    static std::string Encode(const Values& values);
    static bool Decode(std::string_view text, Values& values);

private:
    void Load();
    // Applies change to the file's current values under the lock and writes them back;
    // on success the memory holds what the file now holds.
    bool Update(const std::function<void(Values&)>& change);
    bool Write(const Values& values) const;

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    Values m_mapValues;
};

}  // namespace engine
