#pragma once
// KeyValueStore: persistent strings by key, in one file. Every change rewrites the file
// atomically (temporary file, fsync, rename, fsync of the folder), so after a crash the
// file holds the old or the new content, never a mix. A file that cannot be read back
// is reported once in the log and taken as empty. Safe from any thread.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace engine {

class KeyValueStore {
public:
    explicit KeyValueStore(std::filesystem::path file);

    std::string GetStringForKey(const std::string& key, const std::string& fallback = "") const;
    // False when the file could not be written; the value is kept in memory anyway.
    bool SetStringForKey(const std::string& key, const std::string& value);
    bool DeleteValueForKey(const std::string& key);
    const std::filesystem::path& GetFile() const { return m_file; }

private:
    void Load();
    bool Save() const;

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_mapValues;
};

}  // namespace engine
