/*
 * Checks mFormat, which formats in the manner of printf and returns a string, on ordinary texts,
 * at its size limits and from several threads at once. Too long a result is cut, whereas too long
 * a format text gives an empty result and a log line.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "util/StringFormat.h"

TEST(StringFormat, FormatsTheNotificationTexts) {
    EXPECT_EQ(mFormat("음성홍보 통화요청 %d건", 3), "음성홍보 통화요청 3건");
    EXPECT_EQ(mFormat("음성홍보 통화요청(%d)건, 경과시간(%d)분", 12, 45),
              "음성홍보 통화요청(12)건, 경과시간(45)분");
    // The width of 5 pads 3.14 with one blank, and the last number is the largest 64-bit unsigned
    // value.
    EXPECT_EQ(mFormat("%s|%5.2f|%llu", "x", 3.14159, 18446744073709551615ull),
              "x| 3.14|18446744073709551615");
    EXPECT_EQ(mFormat("%s", ""), "");
}

TEST(StringFormat, CutsResultsAt102399Bytes) {
    const std::string big(200000, 'r');
    const std::string cut = mFormat("%s", big.c_str());
    EXPECT_EQ(cut, big.substr(0, 102399));
    for (const std::size_t size : {102398u, 102399u, 102400u, 102401u}) {
        const std::string text(size, 'w');
        EXPECT_EQ(mFormat("%s", text.c_str()).size(), std::min<std::size_t>(size, 102399u)) << size;
    }
}

TEST(StringFormat, RefusesFormatTextsOver102400Bytes) {
    // Format texts of these lengths, each one "%d" among plain bytes.
    struct Case {
        std::size_t length;
        bool formats;
    } cases[] = {{102399, true}, {102400, true}, {102401, false}};
    for (const auto& c : cases) {
        LogCapture capture;
        const std::string format = "%d" + std::string(c.length - 2, 'f');
        const std::string out = mFormat(format.c_str(), 7);
        if (c.formats) {
            // The two bytes of "%d" become the single "7", so the result is one byte shorter than
            // the format: 102400 gives 102399, which just fits uncut.
            EXPECT_EQ(out.size(), std::min<std::size_t>(c.length - 1, 102399u)) << c.length;
            EXPECT_EQ(out.substr(0, 3), "7ff");
            EXPECT_TRUE(capture.Lines().empty());
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(capture.Lines(), std::vector<std::string>{"string over buffer"});
        }
    }
}

TEST(StringFormat, IsReentrantAcrossThreads) {
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed, and the counts are read after
    // the joins.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i)
                if (mFormat("%d-%d", t, i) != std::to_string(t) + "-" + std::to_string(i))
                    ++wrong[t];
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}
