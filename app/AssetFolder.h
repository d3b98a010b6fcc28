#pragma once
// Where the application's pictures, sounds and layout lie when TOLVEX_ASSETS_DIR does
// not say: found from this library's own place, so a build tree and an installed tree
// (under any prefix) each use their own and nothing is fixed at build time.
#include <filesystem>

std::filesystem::path DefaultAssetFolder();
