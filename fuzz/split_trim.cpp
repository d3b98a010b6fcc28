// Field splitting and trimming: Explode with any delimiter of up to three bytes, the two
// trims, Left, Mid and AbstractDigit on any text.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "util/MyFormat.h"

namespace {

// How many fields Explode must give: one more than the delimiters it sees, matches
// taken left to right without overlap.
size_t FieldCount(const std::string& text, const std::string& delimiter) {
    size_t count = 1;
    for (size_t at = text.find(delimiter); at != std::string::npos;
         at = text.find(delimiter, at + delimiter.size()))
        ++count;
    return count;
}

bool SpacesOnly(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

void CheckExplode(const std::string& delimiter, const std::string& text, bool trim) {
    std::vector<std::string> fields{"stale"};
    FuzzCheck(CMyFormat::Explode(fields, delimiter, text, trim), "Explode returns true");
    FuzzCheck(!fields.empty(), "Explode gives at least one field");
    if (delimiter.empty()) return;
    // Nothing beyond 99 999 bytes after the first delimiter is looked at.
    const size_t first = text.find(delimiter);
    const std::string seen =
        first == std::string::npos ? text : text.substr(0, first + delimiter.size() + 99999);
    FuzzCheck(fields.size() == FieldCount(seen, delimiter), "k delimiters give k + 1 fields");
    if (!trim) {
        std::string joined = fields[0];
        for (size_t i = 1; i < fields.size(); ++i) joined += delimiter + fields[i];
        FuzzCheck(joined == seen, "untrimmed fields joined give the text back");
        return;
    }
    for (const auto& f : fields)
        FuzzCheck(SpacesOnly(f) || (f.front() != ' ' && f.back() != ' '),
                  "a trimmed field has no outer space unless it is spaces only");
}

void CheckTrims(const std::string& text) {
    std::string left = text.c_str();  // the trims work on zero-terminated texts
    const std::string original = left;
    CMyFormat::TrimLeft(left.data());
    left.resize(std::char_traits<char>::length(left.c_str()));
    FuzzCheck(original.ends_with(left), "TrimLeft keeps a tail of the text");
    FuzzCheck(SpacesOnly(original) ? left == original : left.empty() || left.front() != ' ',
              "TrimLeft removes the leading spaces unless the text is spaces only");

    std::string right = original;
    CMyFormat::TrimRight(right.data());
    right.resize(std::char_traits<char>::length(right.c_str()));
    FuzzCheck(original.starts_with(right), "TrimRight keeps a head of the text");
    FuzzCheck(SpacesOnly(original) ? right == original : right.empty() || right.back() != ' ',
              "TrimRight removes the trailing spaces unless the text is spaces only");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t flags = in.Byte();
    const std::string delimiter = in.Take(flags % 4);
    const int n = in.Int();
    const int start = in.Int();
    std::string text = in.Rest();
    // Repeated past the look-ahead limit, so the cut is fuzzed without huge inputs.
    if ((flags & 8) && !text.empty())
        while (text.size() <= 100000) text += text;

    CheckExplode(delimiter, text, (flags & 4) != 0);
    CheckTrims(text);

    const std::string left = CMyFormat::Left(text, n);
    FuzzCheck(text.starts_with(left), "Left gives a head of the text");
    const std::string mid = CMyFormat::Mid(text, start, n);
    FuzzCheck(mid.size() <= text.size(), "Mid gives no more than the text");
    const std::string digits = CMyFormat::AbstractDigit(text);
    FuzzCheck(digits.size() ==
                  static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; })),
              "AbstractDigit keeps every digit and nothing else");
    return 0;
}
