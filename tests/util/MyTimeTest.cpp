/*
 * Checks CMyTime through its getters, setters and arithmetic, with a replaceable clock and a fixed
 * time zone. The fixture sets both before a test body runs and puts them back afterwards, since
 * they are process-wide state shared with other tests. A CMyTime reads the clock when it is built
 * and again on GetCurrentTime; between those, moving the clock does not change it. Most cases
 * therefore build an object, overwrite its date and time, and read the result back as text or as
 * an interval.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/MyTime.h"
#include "util/TimeSource.h"

namespace {

using std::chrono::microseconds;
using std::chrono::system_clock;

// 2023-12-25 05:30:05 UTC, 14:30:05 in the fixture's zone.
constexpr long long kChristmas = 1703482205;

// The microseconds are added even when the seconds are negative, so At(-2, 500000) is 1.5 s before
// the epoch, not 2.5 s.
system_clock::time_point At(long long seconds, long long micros = 0) {
    return system_clock::time_point(microseconds(seconds * 1000000 + micros));
}

// Runs every case in a fixed zone nine hours east of UTC without daylight saving, so
// local conversion is visible and results do not depend on the machine; the clock is
// the fixture's own.
class MyTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before setenv, which may invalidate the pointer from getenv. An
        // unset TZ leaves the optional empty, so TearDown can tell it from one set to an empty
        // text.
        if (const char* tz = std::getenv("TZ")) m_savedTz = tz;
        setenv("TZ", "KST-9", 1);
        // localtime_r is not required to look at TZ again by itself, so the change is announced
        // here and once more after TearDown restores it.
        tzset();
        SetClock(At(kChristmas, 42123));
    }
    void TearDown() override {
        SetTimeSource({});
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void SetClock(system_clock::time_point now) {
        // Captured by value, because the source is called long after this function has returned.
        SetTimeSource([now] { return now; });
    }
    // Only date and time of day are overwritten; the milliseconds stay as the constructor captured
    // them, 042 with the fixture's clock. Refused texts are reported with EXPECT, since ASSERT
    // cannot be used in a function that returns a value.
    static CMyTime Make(const char* ymd, const char* hms) {
        CMyTime t;
        EXPECT_TRUE(t.SetDateSeqYMD(ymd));
        EXPECT_TRUE(t.SetTimeSeqHMS(hms));
        return t;
    }

private:
    std::optional<std::string> m_savedTz;
};

TEST_F(MyTimeTest, CapturesLocalTimeFromTheTimeSource) {
    CMyTime t;
    EXPECT_STREQ(t.GetDateFmtYMD("-"), "2023-12-25");
    EXPECT_STREQ(t.GetDateSeqYMD(), "20231225");
    EXPECT_STREQ(t.GetDateFmtYM("/"), "2023/12");
    EXPECT_STREQ(t.GetDateSeqYM(), "202312");
    EXPECT_STREQ(t.GetDateFmtMD("."), "12.25");
    EXPECT_STREQ(t.GetDateSeqMD(), "1225");
    // 42123 microseconds are 42 whole milliseconds, padded to three digits.
    EXPECT_STREQ(t.GetTimeFmtHMSH(), "14:30:05:042");
    EXPECT_STREQ(t.GetTimeSeqHMSH(), "143005042");
    EXPECT_STREQ(t.GetTimeFmtHM(), "14:30");
    EXPECT_STREQ(t.GetTimeSeqHM(), "1430");
    EXPECT_STREQ(t.GetTimeFmtHMS(), "14:30:05");
    EXPECT_STREQ(t.GetTimeSeqHMS(), "143005");

    SetClock(At(kChristmas + 3600, 999999));
    EXPECT_EQ(t.GetCurrentTime(), 0);
    // 999999 microseconds are cut to 999 milliseconds; rounding would carry into 15:30:06.
    EXPECT_STREQ(t.GetTimeFmtHMSH(), "15:30:05:999");
    EXPECT_STREQ(CMyTime::GetCurrentTimeEx().GetTimeFmtHMSH(), "15:30:05:999");
}

TEST_F(MyTimeTest, CapturesTimesBeforeTheEpoch) {
    // 1.5 s before the epoch is 23:59:58.500 UTC, not 23:59:59 minus half a second.
    SetClock(At(-2, 500000));
    CMyTime t;
    // Nine hours east of UTC, the last seconds of 31 December 1969 already belong to 1 January.
    EXPECT_STREQ(t.GetDateSeqYMD(), "19700101");
    EXPECT_STREQ(t.GetTimeFmtHMSH(), "08:59:58:500");
    // Half a microsecond before the second: still the earlier millisecond.
    SetClock(system_clock::time_point(std::chrono::nanoseconds(-1000000500)));
    t.GetCurrentTime();
    // The instant is -1000.0005 ms, which must round down to -1001 ms. Cutting toward zero would
    // give -1000 ms and show 08:59:59:000.
    EXPECT_STREQ(t.GetTimeFmtHMSH(), "08:59:58:999");
}

TEST_F(MyTimeTest, EmptySourceRestoresTheSystemClock) {
    SetTimeSource({});
    const std::time_t before = std::time(nullptr);
    CMyTime now;
    const std::time_t after = std::time(nullptr);
    // Both bounds are recaptured below from fixed clocks set to the readings around now. The upper
    // one lies a second later, because now may be a fraction past the whole second that std::time
    // returned.
    CMyTime low, high;
    SetClock(At(before));
    low.GetCurrentTime();
    SetClock(At(after + 1));
    high.GetCurrentTime();
    EXPECT_GE(low.GetIntervalSecond(now), 0);
    EXPECT_GE(now.GetIntervalSecond(high), 0);
}

TEST_F(MyTimeTest, SettersReadTheirFixedFields) {
    CMyTime t = Make("20000101", "000000");
    EXPECT_FALSE(t.SetDateSeqYMD("2023122"));
    EXPECT_FALSE(t.SetDateSeqYMD("202312251"));
    EXPECT_STREQ(t.GetDateSeqYMD(), "20000101") << "a refused text changes nothing";
    EXPECT_TRUE(t.SetDateSeqYMD("20231225"));
    EXPECT_STREQ(t.GetDateSeqYMD(), "20231225");

    for (const char* text : {"2023/12/25", "2023-12-25", "2023x12y25 and more"}) {
        CMyTime d = Make("20000101", "000000");
        // Year, month and day are taken from offsets 0, 5 and 8. The characters between them are
        // not checked, and text after the tenth is ignored.
        EXPECT_TRUE(d.SetDateFmtYMD(text));
        EXPECT_STREQ(d.GetDateSeqYMD(), "20231225") << text;
    }
    EXPECT_TRUE(t.SetDateFmtYMD("2024-1 -5 "));  // atoi stops at the first non-digit
    EXPECT_STREQ(t.GetDateSeqYMD(), "20240105");
    // Shorter than 10 characters: refused rather than read past the end.
    for (const char* text : {"2023-12-2", "2023-12", ""}) {
        EXPECT_FALSE(t.SetDateFmtYMD(text)) << text;
        EXPECT_STREQ(t.GetDateSeqYMD(), "20240105") << text;
    }
}

TEST_F(MyTimeTest, TimeSettersKeepWhatTheyDoNotName) {
    struct Case {
        const char* text;
        bool seq;  // SetTimeSeqHMS, else SetTimeFmtHMS
        // False does not imply an unchanged time: the formatted "14" is refused for lack of
        // minutes, yet its hour has been stored. Missing seconds are accepted and keep the old 33.
        bool ok;
        const char* result;  // from 11:22:33
    } cases[] = {
        {"1430", true, true, "14:30:33"},      {"143005", true, true, "14:30:05"},
        {"14305", true, true, "14:30:05"},     {"143", true, false, "11:22:33"},
        {"", true, false, "11:22:33"},         {"14", false, false, "14:22:33"},
        {"14:30", false, true, "14:30:33"},    {"14:30:05", false, true, "14:30:05"},
        {"", false, false, "11:22:33"},        {":::", false, false, "11:22:33"},
        {" 9: 5: 3", false, true, "09:05:03"}, {"7:8:9:10", false, true, "07:08:09"},
    };
    for (const auto& c : cases) {
        CMyTime t = Make("20231225", "112233");
        EXPECT_EQ(c.seq ? t.SetTimeSeqHMS(c.text) : t.SetTimeFmtHMS(c.text), c.ok) << c.text;
        EXPECT_STREQ(t.GetTimeFmtHMS(), c.result) << c.text;
    }
}

TEST_F(MyTimeTest, GettersUseTheirOwnBuffersWithinBounds) {
    CMyTime t = Make("20240105", "090503");
    const char* date = t.GetDateFmtYMD(".");
    const char* time = t.GetTimeFmtHMS();
    EXPECT_STREQ(date, "2024.01.05");
    // Both pointers are read only after both calls, so a buffer shared by the two getters would
    // show up here.
    EXPECT_STREQ(time, "09:05:03");
    const std::string separator(300, '#');
    const std::string cut = t.GetDateFmtYMD(separator.c_str());
    // The year takes 4 characters and the first separator fills the remaining 251, so month and
    // day are lost.
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut.substr(0, 6), "2024##");
    EXPECT_STREQ(time, "09:05:03") << "a date getter leaves the time text alone";
}

TEST_F(MyTimeTest, IntervalsAreOtherMinusThisTruncatedTowardZero) {
    struct Case {
        const char* hms;  // the other time on the same day as 12:00:00
        int seconds, minutes, hours;
    } cases[] = {
        {"120130", 90, 1, 0},        {"115830", -90, -1, 0}, {"115801", -119, -1, 0},
        {"120059", 59, 0, 0},        {"120000", 0, 0, 0},    {"140001", 7201, 120, 2},
        {"095959", -7201, -120, -2},
    };
    for (const auto& c : cases) {
        CMyTime self = Make("20231225", "120000");
        CMyTime other = Make("20231225", c.hms);
        EXPECT_EQ(self.GetIntervalSecond(other), c.seconds) << c.hms;
        // Truncation shows at -119 s, which is -1 minute where rounding down would give -2.
        EXPECT_EQ(self.GetIntervalMinute(other), c.minutes) << c.hms;
        EXPECT_EQ(self.GetIntervalHour(other), c.hours) << c.hms;
        EXPECT_EQ(self.GetIntervalDay(other), 0) << c.hms;
    }
    CMyTime from = Make("20231225", "120000");
    CMyTime to = Make("20240103", "115959");
    // The span is one second short of nine days, so 8 whole days count, and -8 in the other
    // direction.
    EXPECT_EQ(from.GetIntervalDay(to), 8);
    EXPECT_EQ(to.GetIntervalDay(from), -8);
    // Two centuries do not fit 32 bits: the interval saturates instead of wrapping.
    CMyTime old = Make("19000101", "000000");
    CMyTime future = Make("21000101", "000000");
    // The span is 73049 days, about 6.3 thousand million seconds, while INT_MAX is about 2.1
    // thousand million.
    EXPECT_EQ(old.GetIntervalSecond(future), INT_MAX);
    EXPECT_EQ(future.GetIntervalSecond(old), INT_MIN);
}

TEST_F(MyTimeTest, IntervalsNormaliseBothTimes) {
    CMyTime self = Make("20230231", "120000");
    CMyTime other = Make("20230229", "250000");
    // 31 February becomes 3 March 12:00, and 29 February at hour 25 becomes 2 March 01:00, which
    // is 35 hours earlier. Taking the interval also rewrites both objects, the argument included,
    // as the next checks show.
    EXPECT_EQ(self.GetIntervalSecond(other), -86400 * 2 + 3600 * 13);
    EXPECT_STREQ(self.GetDateSeqYMD(), "20230303");
    EXPECT_STREQ(other.GetDateSeqYMD(), "20230302");
    EXPECT_STREQ(other.GetTimeFmtHMS(), "01:00:00");
}

TEST_F(MyTimeTest, AddingMovesAcrossCalendarBoundaries) {
    CMyTime t = Make("20231231", "233000");  // milliseconds 042 from the capture
    t.AddSecond(3600);
    EXPECT_STREQ(t.GetDateSeqYMD(), "20240101");
    EXPECT_STREQ(t.GetTimeFmtHMSH(), "00:30:00:042") << "milliseconds stay";
    t.AddMinute(-31);
    EXPECT_STREQ(t.GetDateSeqYMD(), "20231231");
    EXPECT_STREQ(t.GetTimeFmtHMS(), "23:59:00");
    // This is 60 days and one hour: 60 days lead from 31 December to 29 February 2024, and the
    // hour passes midnight into March.
    t.AddHour(24 * 60 + 1);
    EXPECT_STREQ(t.GetDateSeqYMD(), "20240301");
    EXPECT_STREQ(t.GetTimeFmtHMS(), "00:59:00");
    t.AddDay(-1);
    EXPECT_STREQ(t.GetDateSeqYMD(), "20240229");

    // Large counts are computed in 64 bits: 25 000 days is more than 2^31 seconds.
    CMyTime far = Make("20000101", "000000");
    far.AddDay(25000);
    EXPECT_STREQ(far.GetDateSeqYMD(), "20680612");
    far.AddDay(-25000);
    EXPECT_STREQ(far.GetDateSeqYMD(), "20000101");
}

TEST_F(MyTimeTest, DayOfWeek) {
    struct Case {
        const char* ymd;
        // Counted from 0 for Sunday to 6 for Saturday.
        int day;
    } cases[] = {
        {"20231225", 1}, {"20240229", 4}, {"20000101", 6},
        {"19700101", 4}, {"20231231", 0}, {"20230231", 5},  // normalised to Friday 3 March 2023
        {"20400101", 0},                                    // past the end of a 32-bit time_t
    };
    for (const auto& c : cases) EXPECT_EQ(Make(c.ymd, "120000").GetDayOfWeek(), c.day) << c.ymd;
}

TEST_F(MyTimeTest, CapturesOnManyThreadsWhileTheSourceMoves) {
    std::atomic<bool> stop{false};
    std::atomic<long long> offset{0};
    SetTimeSource([&offset] { return At(kChristmas + offset.load()); });
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::string ymd = CMyTime::GetCurrentTimeEx().GetDateSeqYMD();
                // The offset is either zero or one whole day, so any other date would be a damaged
                // capture. Readers only count failures, and the check waits until they have
                // joined.
                if (ymd != "20231225" && ymd != "20231226") ++bad;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        offset = (i % 2) * 86400;
        // Every hundredth round replaces the source itself while readers may be calling it; the
        // other rounds only change the value it returns.
        if (i % 100 == 0) SetTimeSource([&offset] { return At(kChristmas + offset.load()); });
    }
    // Must precede the joins, as the readers loop until they see it.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
