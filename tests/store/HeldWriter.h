#pragma once
// A writer in another process, held at a chosen point: this test program defines fsync()
// itself, and in a child that armed it the call stops before syncing a file whose name
// begins with a given prefix (a temporary file just written, not yet renamed or linked)
// until the test releases or kills the child.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

class HeldWriter {
public:
    // Forks a child that arms the hold for the prefix and runs body; the child's exit status
    // is 0 when body returned true.
    HeldWriter(const std::string& prefix, const std::function<bool()>& body);
    ~HeldWriter();
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    // True once the child stands at the hold point (false after the time-out).
    bool WaitUntilHeld(std::chrono::seconds timeout = std::chrono::seconds(30));
    void Release();
    void Kill();
    // The child's exit status, or -1 when it did not exit normally.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_heldRead = -1;
    int m_releaseWrite = -1;
};

// Runs body in another child process, not held; WaitFor gives its exit status as Wait does,
// or -2 when it has not ended within the time.
class OtherWriter {
public:
    explicit OtherWriter(const std::function<bool()>& body);
    ~OtherWriter();
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    int WaitFor(std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    int m_status = -2;
};
