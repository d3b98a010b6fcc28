/*
 * Converts text both ways by passing through single code points. ToJava decodes UTF-8 with
 * DecodeOne, splits the values into UTF-16 units and gives them to the VM; FromJava copies the
 * units out, joins surrogate pairs and encodes them with AppendUtf8. Bad text does not stop either
 * direction, since kReplacement takes its place. No state is kept between calls.
 */
#include "platform/jni/JniString.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the sequence at text[pos], advancing pos past it; a malformed sequence
// consumes one byte and yields the replacement character.
char32_t DecodeOne(std::string_view text, size_t& pos) {
    // Plain char may be signed, so without the cast a byte such as 0xE2 could be negative and pass
    // the ASCII test below.
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // The caller keeps pos below the size, so this subtraction cannot wrap.
    if (text.size() - pos < length) {
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) {
            // Only the lead is consumed, so the byte that broke the sequence is decoded afresh: E2
            // 41 42 gives U+FFFD, then "AB".
            ++pos;
            return kReplacement;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below 0x80, so each of its two
    // bytes becomes U+FFFD.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return value;
}

void AppendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

}  // namespace

std::u16string JniString::Utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a byte yields at most one unit, and a four-byte sequence only two.
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const char32_t value = DecodeOne(utf8, pos);
        if (value < 0x10000) {
            out += static_cast<char16_t>(value);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string JniString::Utf8FromUtf16(std::u16string_view utf16) {
    std::string out;
    // Three bytes a unit is the most needed; a surrogate pair takes four bytes for two units.
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        char32_t value = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            value = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // The low surrogate is already part of value and must not be read again as an unpaired
            // one.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            value = kReplacement;
        }
        AppendUtf8(out, value);
    }
    return out;
}

JniLocalRef<jstring> JniString::ToJava(JNIEnv* env, const char* utf8) {
    const std::u16string text = Utf16FromUtf8(utf8 != nullptr ? utf8 : "");
    return {env, env->NewString(reinterpret_cast<const jchar*>(text.data()),
                                static_cast<jsize>(text.size()))};
}

std::string JniString::FromJava(JNIEnv* env, jstring text) {
    if (text == nullptr) return {};
    const jsize length = env->GetStringLength(text);
    // The region is copied into this buffer, so there are no borrowed characters to release.
    std::u16string units(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return Utf8FromUtf16(units);
}
