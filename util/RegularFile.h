#pragma once
// Reads a whole file that must be a regular one, of a bounded size. It is opened without
// blocking, so a FIFO, a device or a socket put in a file's place is refused at once
// instead of waiting for a writer, and it is checked on the open descriptor (fstat), so
// nothing can be swapped in between the check and the read. Every whole-file reader of the
// application and its tools goes through it.
#include <cstddef>
#include <string>

enum class EReadFault { kNone, kMissing, kNotRegular, kTooLarge, kUnreadable };

struct CReadResult {
    EReadFault m_eFault = EReadFault::kNone;
    int m_nErrno = 0;  // of kMissing and kUnreadable
    // What is wrong, without the file's name: "cannot open: No such file or directory",
    // "cannot read: ...", "not a regular file (a FIFO)", "larger than N bytes (M bytes)".
    std::string m_strReason;

    explicit operator bool() const { return m_eFault == EReadFault::kNone; }
};

// What a file of that mode is, for a message: "a folder", "a FIFO", "a socket", "a device".
const char* FileKind(unsigned nMode);

// The file's bytes in strData, or the fault (strData empty then). A file larger than
// nMaxBytes is refused before anything is read.
CReadResult ReadRegularFile(const std::string& strPath, size_t nMaxBytes, std::string& strData);
