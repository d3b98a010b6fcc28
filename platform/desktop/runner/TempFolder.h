#pragma once
// TempFolder: a flow's private temporary folder (mode 0700), "tolvex-flow-XXXXXX" under
// TMPDIR (default /tmp), removed with its contents by the destructor. It holds a lock file,
// ".lock", locked (flock) for its whole life by the runner and the programs it hands the
// lock to, and locked before it got its name, so nobody sees it unlocked while in use:
// a folder whose lock anyone can take was left by a runner that was killed, and is removed
// by the next run (RemoveAbandonedTempFolders).
#include <string>

namespace desktop {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when it could not be made; `Error()` says why.
    bool Ok() const { return !m_path.empty(); }
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }
    // The lock's descriptor (close-on-exec), for the programs that work in the folder.
    int LockFd() const { return m_lockFd; }

private:
    std::string m_path;
    std::string m_error;
    int m_lockFd = -1;
};

// Removes this user's flow folders under TMPDIR whose lock nobody holds; the number
// removed. A folder without a lock file (being made, or made by an older runner) is left.
int RemoveAbandonedTempFolders();

}  // namespace desktop
