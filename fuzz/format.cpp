// Number, telephone, date and time formatting of CMyFormat on any numbers and texts.
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "util/MyFormat.h"

// Input bytes are used in a fixed order: 4 for number, 4 for places, 8 for wide, 8 for real, then
// a length byte with the separator, and the remainder as text. Changing the order of reads changes
// what existing corpus files mean.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::int32_t number = in.Int();
    const std::int32_t places = in.Int();
    // The unsigned cast widens the low half with zeros; a negative value would otherwise
    // sign-extend and flip the high 32 bits.
    const std::int64_t wide =
        (static_cast<std::int64_t>(in.Int()) << 32) ^ static_cast<std::uint32_t>(in.Int());
    const double real = in.Double();
    const std::string separator = in.Text();
    const std::string text = in.Rest();

    FuzzCheck(CMyFormat::FormatComma(number) == CMyFormat::FormatComma(CMyFormat::ToString(number)),
              "FormatComma of a number is FormatComma of its text");
    FuzzCheck(CMyFormat::FormatComma(wide) == CMyFormat::FormatComma(CMyFormat::ToString(wide)),
              "FormatComma of a 64-bit number is FormatComma of its text");
    // These results are dropped: the calls need only return, even for negative places or a NaN in
    // real.
    CMyFormat::FormatComma(text);
    CMyFormat::FormatComma(text, places);
    CMyFormat::FormatComma(real, places);
    CMyFormat::Round(text, places);
    CMyFormat::ToString(static_cast<std::uint32_t>(number));
    CMyFormat::ToString(static_cast<std::uint64_t>(wide));

    const std::string tel = CMyFormat::FormatTelNum(text, separator);
    // A separator such as "1" would add its own digits to tel.
    if (CMyFormat::AbstractDigit(separator).empty())
        FuzzCheck(CMyFormat::AbstractDigit(tel) == CMyFormat::AbstractDigit(text),
                  "FormatTelNum keeps the digits of the number, in order");

    const std::string cut = CMyFormat::UTF8_Cut(text, number);
    FuzzCheck(cut.size() <= text.size(), "UTF8_Cut gives no more than the text");
    // Testing the sign first keeps a negative number from becoming a huge size_t. A budget of 4
    // allows 7 bytes.
    FuzzCheck(number <= 0 ? cut.empty() : cut.size() <= static_cast<size_t>(number) + 3,
              "UTF8_Cut ends within three bytes of the budget");

    const std::string date = CMyFormat::FormatDate(text, separator);
    // Only the length is checked: eight characters with "-" give 10.
    FuzzCheck(text.size() == 8 ? date.size() == 8 + 2 * separator.size() : date.empty(),
              "FormatDate formats exactly eight characters");
    const std::string time = CMyFormat::FormatTime(text, separator);
    FuzzCheck(text.size() == 6 ? time.size() == 6 + 2 * separator.size() : time.empty(),
              "FormatTime formats exactly six characters");
    CMyFormat::FormatSecToHour(number);
    return 0;
}
