/*
 * Keeps one local time as a tm record plus milliseconds. Capture fills both, the setters overwrite
 * date or time fields without a range check, and the getters print the record as it stands into
 * one of two buffers inside the object. Intervals, moves and the weekday go through mktime, which
 * carries out-of-range fields over. A date set from "20241301" therefore prints month 13 until one
 * of those calls turns it into January 2025.
 */
#include "util/MyTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "util/TimeSource.h"

// mktime and localtime_r carry every date through time_t: with 32 bits (32-bit ARM
// unless the build widens it) dates from 2038 on fail.
static_assert(sizeof(std::time_t) >= 8, "CMyTime needs a 64-bit time_t");

namespace {

// atoi of the count bytes of text from at, or of as many as the text holds there.
int FieldValue(std::string_view text, std::size_t at, std::size_t count) {
    // At most 31 bytes are copied, so the zero fill always leaves a terminator for atoi. The start
    // is capped at the text's size because substr throws beyond it; an empty or non-numeric field
    // gives 0.
    char field[32] = {};
    text.substr(std::min(at, text.size()), count).copy(field, sizeof field - 1);
    return std::atoi(field);
}

// The next run of characters other than ":" from at; empty when there is none.
std::string_view NextTimeField(std::string_view text, std::size_t& at) {
    // Runs of colons count as one. In "12:34" the calls return "12" and "34" and leave at on 2 and
    // then 5; a third call finds nothing.
    const std::size_t begin = text.find_first_not_of(':', at);
    if (begin == std::string_view::npos) {
        at = text.size();
        return {};
    }
    const std::size_t end = std::min(text.find(':', begin), text.size());
    at = end;
    return text.substr(begin, end - begin);
}

}  // namespace

CMyTime::CMyTime() {
    // An object is never blank: one that later gets only a date from text keeps the time of day of
    // its construction.
    GetCurrentTime();
}

int CMyTime::GetCurrentTime() {
    using namespace std::chrono;
    // floor rounds down for times before 1970 too, so the part left over after whole seconds is
    // never negative and the milliseconds stay within 0 to 999.
    const auto micros = floor<microseconds>(CurrentSystemTime().time_since_epoch());
    const auto secs = floor<seconds>(micros);
    const std::time_t now = static_cast<std::time_t>(secs.count());
    // The re-entrant form: the UI and the watcher thread capture at the same time.
    localtime_r(&now, &m_tmTime);
    // Taken from the same clock reading as the seconds, so the two belong together: 234 567
    // microseconds left over give 234.
    m_nMilliSec = static_cast<int>((micros - secs).count() / 1000);
    return 0;
}

CMyTime CMyTime::GetCurrentTimeEx() {
    return CMyTime();
}

bool CMyTime::SetDateFmtYMD(std::string_view text) {
    if (text.size() < 10) return false;
    // tm counts years from 1900 and months from 0, so "2024-03-05" is stored as 124, 2 and 5.
    // Characters after the tenth are ignored and the time fields stay.
    m_tmTime.tm_year = FieldValue(text, 0, 4) - 1900;
    m_tmTime.tm_mon = FieldValue(text, 5, 2) - 1;
    m_tmTime.tm_mday = FieldValue(text, 8, 2);
    return true;
}

bool CMyTime::SetDateSeqYMD(std::string_view text) {
    if (text.size() != 8) return false;
    m_tmTime.tm_year = FieldValue(text, 0, 4) - 1900;
    m_tmTime.tm_mon = FieldValue(text, 4, 2) - 1;
    m_tmTime.tm_mday = FieldValue(text, 6, 2);
    return true;
}

bool CMyTime::SetTimeFmtHMS(std::string_view text) {
    text = text.substr(0, 31);
    std::size_t at = 0;
    const std::string_view hour = NextTimeField(text, at);
    if (hour.empty()) return false;
    m_tmTime.tm_hour = FieldValue(hour, 0, hour.size());
    const std::string_view minute = NextTimeField(text, at);
    if (minute.empty()) return false;
    m_tmTime.tm_min = FieldValue(minute, 0, minute.size());
    const std::string_view second = NextTimeField(text, at);
    // "12:34" is accepted and leaves tm_sec at its earlier value.
    if (!second.empty()) m_tmTime.tm_sec = FieldValue(second, 0, second.size());
    return true;
}

bool CMyTime::SetTimeSeqHMS(std::string_view text) {
    if (text.size() < 4) return false;
    m_tmTime.tm_hour = FieldValue(text, 0, 2);
    m_tmTime.tm_min = FieldValue(text, 2, 2);
    // A fifth character alone is enough for the seconds: "12345" sets 12, 34 and 5.
    if (text.size() > 4) m_tmTime.tm_sec = FieldValue(text, 4, 2);
    return true;
}

const char* CMyTime::GetDateFmtYMD(const char* separator) {
    // Undoes the offsets of tm: 124, 2 and 5 with "-" print as "2024-03-05". The month and day
    // forms share m_szDate, so a caller needing two date texts at once must copy the first.
    std::snprintf(m_szDate, sizeof m_szDate, "%04d%s%02d%s%02d", m_tmTime.tm_year + 1900, separator,
                  m_tmTime.tm_mon + 1, separator, m_tmTime.tm_mday);
    return m_szDate;
}

const char* CMyTime::GetDateSeqYMD() {
    return GetDateFmtYMD("");
}

const char* CMyTime::GetDateFmtYM(const char* separator) {
    std::snprintf(m_szDate, sizeof m_szDate, "%04d%s%02d", m_tmTime.tm_year + 1900, separator,
                  m_tmTime.tm_mon + 1);
    return m_szDate;
}

const char* CMyTime::GetDateSeqYM() {
    return GetDateFmtYM("");
}

const char* CMyTime::GetDateFmtMD(const char* separator) {
    std::snprintf(m_szDate, sizeof m_szDate, "%02d%s%02d", m_tmTime.tm_mon + 1, separator,
                  m_tmTime.tm_mday);
    return m_szDate;
}

const char* CMyTime::GetDateSeqMD() {
    return GetDateFmtMD("");
}

const char* CMyTime::GetTimeFmtHMSH() {
    // The last three digits come from the latest capture; setters and moves leave them alone.
    std::snprintf(m_szTime, sizeof m_szTime, "%02d:%02d:%02d:%03d", m_tmTime.tm_hour,
                  m_tmTime.tm_min, m_tmTime.tm_sec, m_nMilliSec);
    return m_szTime;
}

const char* CMyTime::GetTimeSeqHMSH() {
    std::snprintf(m_szTime, sizeof m_szTime, "%02d%02d%02d%03d", m_tmTime.tm_hour, m_tmTime.tm_min,
                  m_tmTime.tm_sec, m_nMilliSec);
    return m_szTime;
}

const char* CMyTime::GetTimeFmtHM() {
    std::snprintf(m_szTime, sizeof m_szTime, "%02d:%02d", m_tmTime.tm_hour, m_tmTime.tm_min);
    return m_szTime;
}

const char* CMyTime::GetTimeSeqHM() {
    std::snprintf(m_szTime, sizeof m_szTime, "%02d%02d", m_tmTime.tm_hour, m_tmTime.tm_min);
    return m_szTime;
}

const char* CMyTime::GetTimeFmtHMS() {
    std::snprintf(m_szTime, sizeof m_szTime, "%02d:%02d:%02d", m_tmTime.tm_hour, m_tmTime.tm_min,
                  m_tmTime.tm_sec);
    return m_szTime;
}

const char* CMyTime::GetTimeSeqHMS() {
    std::snprintf(m_szTime, sizeof m_szTime, "%02d%02d%02d", m_tmTime.tm_hour, m_tmTime.tm_min,
                  m_tmTime.tm_sec);
    return m_szTime;
}

int CMyTime::GetIntervalSecond(CMyTime& other) {
    // mktime normalises both records in place: out-of-range fields carry over.
    const std::time_t from = std::mktime(&m_tmTime);
    const std::time_t to = std::mktime(&other.m_tmTime);
    // Whole seconds only; the milliseconds of both objects play no part.
    const long long seconds = static_cast<long long>(to) - static_cast<long long>(from);
    // Clamped before narrowing, since an int of seconds spans only about 68 years. The coarser
    // forms divide this clamped value, so GetIntervalDay never goes beyond 24 855 days either way.
    return static_cast<int>(std::clamp<long long>(seconds, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

int CMyTime::GetIntervalMinute(CMyTime& other) {
    // Division drops the remainder toward zero: 90 seconds give 1 and -90 give -1.
    return GetIntervalSecond(other) / 60;
}

int CMyTime::GetIntervalHour(CMyTime& other) {
    return GetIntervalSecond(other) / 3600;
}

int CMyTime::GetIntervalDay(CMyTime& other) {
    return GetIntervalSecond(other) / 86400;
}

void CMyTime::AddSeconds(long long seconds) {
    // All moves end here. localtime_r rebuilds every field from the new instant, weekday and
    // daylight-saving flag included, so moving by a day across a clock change shifts the hour
    // shown.
    const std::time_t moved = std::mktime(&m_tmTime) + static_cast<std::time_t>(seconds);
    localtime_r(&moved, &m_tmTime);
}

void CMyTime::AddSecond(int n) {
    AddSeconds(n);
}

void CMyTime::AddMinute(int n) {
    AddSeconds(60LL * n);
}

void CMyTime::AddHour(int n) {
    AddSeconds(3600LL * n);
}

void CMyTime::AddDay(int n) {
    // The long long factor widens the product before it can overflow: 25 000 days are 2 160 000
    // 000 seconds, more than an int holds.
    AddSeconds(86400LL * n);
}

int CMyTime::GetDayOfWeek() {
    // The setters do not touch tm_wday, so a move by zero seconds recomputes it. This also
    // normalises the stored date and time.
    AddSeconds(0);
    return m_tmTime.tm_wday;
}
