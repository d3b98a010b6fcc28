/*
 * Registers itself as the log's sink on construction and stores a copy of each line under a mutex,
 * which the readers take too.
 */
#pragma once
// Collects the platform log's lines for the lifetime of the object, from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/PlatformLog.h"

class LogCapture {
public:
    LogCapture() {
        SetPlatformLogSink([this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    // An empty sink replaces the lambda, which holds this object's address.
    ~LogCapture() { SetPlatformLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy, so the caller can walk it while logging goes on.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Matches a whole line, not a part of one.
    bool Contains(const std::string& line) const {
        std::lock_guard lock(m_mutex);
        for (const auto& l : m_lines)
            if (l == line) return true;
        return false;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
