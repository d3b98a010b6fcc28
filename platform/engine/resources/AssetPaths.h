#pragma once
// AssetPaths: where the engine finds asset files (pictures, sounds, the layout) by
// relative name, and the application's writable data folder. Names are looked up in
// the search folders in order; a name with a ".." component is refused, so no asset
// name reaches outside them.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class AssetPaths {
public:
    AssetPaths();

    void SetSearchPaths(std::vector<std::filesystem::path> folders);
    void AddSearchPath(const std::filesystem::path& folder);
    const std::vector<std::filesystem::path>& GetSearchPaths() const { return m_vtFolders; }
    // Full path of an existing file, or empty. Absolute names are taken as they are.
    std::filesystem::path FullPathFor(const std::string& name) const;

    // Default: $TOLVEX_DATA_DIR, else $XDG_DATA_HOME/tolvex, else ~/.local/share/tolvex.
    const std::filesystem::path& GetWritablePath() const { return m_writable; }
    void SetWritablePath(const std::filesystem::path& folder) { m_writable = folder; }

    // Creates the folder and every missing folder above it with mode 0700: the data
    // folder holds the saved login. Folders that exist are left as they are. False, with
    // errno set, when a part cannot be made or is no folder.
    static bool CreatePrivateFolder(const std::filesystem::path& folder);

private:
    std::vector<std::filesystem::path> m_vtFolders;
    std::filesystem::path m_writable;
};

}  // namespace engine
