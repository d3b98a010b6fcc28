#pragma once
// CMyFormat: the system's text utilities, all class-level. Splitting and trimming,
// numbers and telephone numbers, compact dates and times. Every position, length and
// count is in bytes; a space is 0x20 only. Texts are taken as views, so both string
// literals and std::string pass; a zero byte inside a std::string is an ordinary byte.
// No operation keeps state, so any thread may call them on its own data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CMyFormat {
public:
    CMyFormat() {}
    ~CMyFormat() {}

    // Splits text at every delimiter: k delimiters give k + 1 fields, empty ones included.
    // Only the first 99 999 bytes after the first delimiter are looked at. With trim,
    // each field loses its leading and trailing spaces unless it is spaces only. An empty
    // delimiter yields one field, the whole text. Always returns true.
    static bool Explode(std::vector<std::string>& out, std::string_view delimiter,
                        std::string_view text, bool trim);

    // Strip leading/trailing spaces in place; a text of spaces only stays as it is.
    // Texts of any length are stripped whole (no working-copy limit).
    static char* TrimLeft(char* text);
    static char* TrimRight(char* text);

    // The first n bytes; 0 gives "", a negative n the whole text.
    static std::string Left(std::string_view text, int n);
    // count bytes from start; a negative start counts as 0, a count of 0 or less means
    // "to the end".
    static std::string Mid(std::string_view text, int start, int count);
    // The ASCII digits of text, in order, however many there are.
    static std::string AbstractDigit(std::string_view text);

    // "," between every three characters from the right, after an optional sign.
    static std::string FormatComma(std::string_view text);
    static std::string FormatComma(std::int32_t value);
    static std::string FormatComma(std::int64_t value);
    // Integer part with separators, then the fraction cut to places and rounded half up
    // on the first dropped digit (the carry runs into the integer part); a negative
    // places keeps the whole fraction, 0 drops it.
    static std::string FormatComma(std::string_view text, int places);
    static std::string FormatComma(double value, int places);
    // The number of the first n characters, plus 1 when the next character is above "4".
    static std::string Round(std::string_view text, int n);

    static std::string ToString(std::int32_t value);
    static std::string ToString(std::uint32_t value);
    static std::string ToString(std::int64_t value);
    static std::string ToString(std::uint64_t value);

    // The digits of a telephone number grouped by their count and joined by separator.
    static std::string FormatTelNum(std::string_view number, std::string_view separator);
    // The whole UTF-8 characters that begin before budget bytes.
    static std::string UTF8_Cut(std::string_view text, int budget);

    // "YYYYMMDD" to "YYYY<sep>MM<sep>DD"; any other length gives "".
    static std::string FormatDate(std::string_view text, std::string_view separator);
    // "HHMMSS" to "HH<sep>MM<sep>SS"; any other length gives "".
    static std::string FormatTime(std::string_view text, std::string_view separator);
    // "%02d:%02d:%02d" of hours, minutes and seconds; hours may run past two digits.
    static std::string FormatSecToHour(int seconds);
};
