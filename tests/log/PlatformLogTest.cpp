/*
 * Checks that PlatformLog turns each printf-style call into exactly one captured line, whatever
 * its length and however many threads log at once. Each test creates its LogCapture before the
 * first log call, because the expected list holds the test's own lines and nothing else, and then
 * compares what Lines() returns.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "platform/log/PlatformLog.h"

TEST(PlatformLog, FormatsPrintfStyleIntoOneLine) {
    LogCapture capture;
    PlatformLog("CSocketProcess::SendAndRecv send(%d) recv(%d)", 12, -1);
    PlatformLog("%s", "");
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"CSocketProcess::SendAndRecv send(12) recv(-1)", ""}));
}

TEST(PlatformLog, KeepsLongLinesWhole) {
    LogCapture capture;
    const std::string text(20000, 'x');
    PlatformLog("[%s]", text.c_str());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "[" + text + "]");
}

TEST(PlatformLog, LinesFromManyThreadsArriveWhole) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) PlatformLog("thread %d line %d", t, i);
        });
    for (auto& thread : threads) thread.join();
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 800u);
    // Threads may interleave, but each one's lines must keep their order: for every t the whole
    // list is scanned again, and next has to climb from 0 to 99 and end at 100.
    for (int t = 0; t < 8; ++t) {
        int next = 0;
        for (const auto& line : lines) {
            int lt = -1, li = -1;
            ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &lt, &li), 2) << line;
            if (lt == t) {
                EXPECT_EQ(li, next++);
            }
        }
        EXPECT_EQ(next, 100);
    }
}
