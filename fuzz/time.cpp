// CMyTime: the four text setters on any texts, every getter (any separator), the
// arithmetic with any counts and the intervals between two such times.
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "util/MyTime.h"

namespace {

// A fixed starting point, so an input always means the same time.
CMyTime Start() {
    CMyTime time;
    time.SetDateSeqYMD("20240105");
    time.SetTimeSeqHMS("093000");
    return time;
}

void Fits(const char* text) {
    FuzzCheck(std::strlen(text) <= 255, "a getter's text fits its buffer");
}

void Getters(CMyTime& time, const std::string& separator) {
    const char* sep = separator.c_str();
    Fits(time.GetDateFmtYMD(sep));
    Fits(time.GetDateSeqYMD());
    Fits(time.GetDateFmtYM(sep));
    Fits(time.GetDateSeqYM());
    Fits(time.GetDateFmtMD(sep));
    Fits(time.GetDateSeqMD());
    Fits(time.GetTimeFmtHMSH());
    Fits(time.GetTimeSeqHMSH());
    Fits(time.GetTimeFmtHM());
    Fits(time.GetTimeSeqHM());
    Fits(time.GetTimeFmtHMS());
    Fits(time.GetTimeSeqHMS());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    CMyTime time = Start();
    time.SetDateFmtYMD(in.Text());
    time.SetDateSeqYMD(in.Text());
    time.SetTimeFmtHMS(in.Text());
    time.SetTimeSeqHMS(in.Text());
    const std::string separator = in.Text();
    Getters(time, separator);

    CMyTime other = Start();
    other.AddSecond(in.Int());
    other.AddMinute(in.Int());
    other.AddHour(in.Int());
    other.AddDay(in.Int());
    const int seconds = time.GetIntervalSecond(other);
    FuzzCheck(time.GetIntervalMinute(other) == seconds / 60, "minutes are seconds / 60");
    time.GetIntervalHour(other);
    time.GetIntervalDay(other);
    const int day = time.GetDayOfWeek();
    FuzzCheck(day >= 0 && day <= 6, "a day of the week is 0 to 6");
    Getters(time, separator);
    Getters(other, separator);
    return 0;
}
