/*
 * Turns asset names into paths of existing files, and chooses and creates the data folder. Lookups
 * take the first search folder that holds the file, so folder order decides between equal names.
 */
#include "platform/engine/resources/AssetPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace engine {

namespace {

std::filesystem::path DefaultWritablePath() {
    // A variable that is set but empty counts as unset. With none of the three, the folder is
    // "data" under the current one.
    if (const char* dir = std::getenv("TOLVEX_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tolvex";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/tolvex";
    return std::filesystem::current_path() / "data";
}

bool IsRegularFile(const std::filesystem::path& path) {
    // The error_code form returns false for a path that cannot be examined, where the other form
    // would throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

AssetPaths::AssetPaths() : m_writable(DefaultWritablePath()) {}

void AssetPaths::SetSearchPaths(std::vector<std::filesystem::path> folders) {
    m_vtFolders = std::move(folders);
}

void AssetPaths::AddSearchPath(const std::filesystem::path& folder) {
    m_vtFolders.push_back(folder);
}

bool AssetPaths::CreatePrivateFolder(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        // For "/a/b" this tries "/", "/a" and "/a/b" in turn; one that exists already is fine if
        // it is a folder or a link to one.
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) return false;
        struct stat info {};
        if (::stat(made.c_str(), &info) != 0) return false;
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

std::filesystem::path AssetPaths::FullPathFor(const std::string& name) const {
    if (name.empty()) return {};
    const std::filesystem::path relative(name);
    // Whole components are compared: "img/../x.png" is refused, "a..b.png" passes. Absolute names
    // are checked too.
    for (const auto& part : relative)
        if (part == "..") return {};
    if (relative.is_absolute()) return IsRegularFile(relative) ? relative : std::filesystem::path();
    for (const auto& folder : m_vtFolders) {
        auto candidate = folder / relative;
        if (IsRegularFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace engine
