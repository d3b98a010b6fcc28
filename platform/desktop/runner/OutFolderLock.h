#pragma once
// OutFolderLock: one runner at a time on an --out folder. Its lock file there,
// ".tolvex-test.lock", is locked (flock) for the whole run and names the runner that holds
// it, so a second runner on the same folder refuses at once and says which one is there.
// The lock ends with its process, however that ends; the file stays.
#include <string>

namespace desktop {

class OutFolderLock {
public:
    OutFolderLock() = default;
    ~OutFolderLock();
    OutFolderLock(const OutFolderLock&) = delete;
    OutFolderLock& operator=(const OutFolderLock&) = delete;

    // Makes the folder when missing and takes its lock; false with `error` saying why (the
    // other runner's pid and working folder when one holds it).
    bool Take(const std::string& folder, std::string& error);

private:
    int m_fd = -1;
};

}  // namespace desktop
