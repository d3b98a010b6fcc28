#include "app/AssetFolder.h"

#include <dlfcn.h>

#include <system_error>

namespace {

// The library's folder: LIB/tolvex/libtolvex.so when installed, BUILD/app/ in a build.
std::filesystem::path LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DefaultAssetFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    const auto library = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path(info.dli_fname).parent_path() : library.parent_path();
}

}  // namespace

std::filesystem::path DefaultAssetFolder() {
    const std::filesystem::path folder = LibraryFolder();
    // A build tree links its checkout's assets beside the library (as a package carries
    // its assets with it); an installed tree has them under PREFIX/share/tolvex.
    const std::filesystem::path beside = folder / "assets";
    std::error_code error;
    if (std::filesystem::is_directory(beside, error)) return beside;
    return (folder / ".." / ".." / "share" / "tolvex" / "assets").lexically_normal();
}
