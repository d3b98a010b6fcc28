#pragma once
// CMyTime: a local date and time with the fixed text forms of the server and the screen
// and arithmetic in seconds, minutes, hours and days. A plain value; one thread at a time
// uses an object, while captures on different threads do not interfere. Capture reads
// the clock of util/TimeSource.h.
#include <ctime>
#include <string_view>

class CMyTime {
public:
    // Captures the current local time.
    CMyTime();
    ~CMyTime() {}

    // Captures the current local time into this object; returns 0.
    int GetCurrentTime();
    static CMyTime GetCurrentTimeEx();

    // "YYYY?MM?DD" (characters 5 and 8 not looked at). A text shorter than 10 characters
    // is refused: false, nothing changed.
    bool SetDateFmtYMD(std::string_view text);
    // Exactly "YYYYMMDD"; any other length returns false.
    bool SetDateSeqYMD(std::string_view text);
    // "HH:MM" or "HH:MM:SS". Without a first field nothing is set and false returned;
    // with a first field only, the hour is set and false returned.
    bool SetTimeFmtHMS(std::string_view text);
    // "HHMM" or "HHMMSS"; fewer than 4 characters returns false.
    bool SetTimeSeqHMS(std::string_view text);

    // Date getters write the date text, time getters the time text; the returned pointer
    // stays valid until the next getter of the same kind on this object. Texts are cut
    // to 255 bytes.
    const char* GetDateFmtYMD(const char* separator);
    const char* GetDateSeqYMD();
    const char* GetDateFmtYM(const char* separator);
    const char* GetDateSeqYM();
    const char* GetDateFmtMD(const char* separator);
    const char* GetDateSeqMD();
    const char* GetTimeFmtHMSH();
    const char* GetTimeSeqHMSH();
    const char* GetTimeFmtHM();
    const char* GetTimeSeqHM();
    const char* GetTimeFmtHMS();
    const char* GetTimeSeqHMS();

    // other minus this, after normalising both through mktime. Clamped to the 32-bit
    // range; the coarser forms truncate toward zero.
    int GetIntervalSecond(CMyTime& other);
    int GetIntervalMinute(CMyTime& other);
    int GetIntervalHour(CMyTime& other);
    int GetIntervalDay(CMyTime& other);

    // Move this time; milliseconds and texts stay. A day is 86 400 seconds.
    void AddSecond(int n);
    void AddMinute(int n);
    void AddHour(int n);
    void AddDay(int n);

    // 0 (Sunday) to 6 (Saturday), after normalising.
    int GetDayOfWeek();

private:
    void AddSeconds(long long seconds);

    struct tm m_tmTime {};
    int m_nMilliSec = 0;
    char m_szDate[256] = {};
    char m_szTime[256] = {};
};
