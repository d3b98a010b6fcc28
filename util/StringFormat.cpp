#include "util/StringFormat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/log/PlatformLog.h"

namespace {

// The work area: a result holds at most kWorkArea - 1 bytes.
constexpr std::size_t kWorkArea = 102400;

}  // namespace

std::string mFormat(const char* format, ...) {
    if (std::strlen(format) > kWorkArea) {
        PlatformLog("string over buffer");
        return {};
    }
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string out;
    if (length > 0) {
        // Sized to the result rather than the whole work area; the cut is the same.
        const std::size_t kept = std::min<std::size_t>(length, kWorkArea - 1);
        try {
            out.resize(kept);
            std::vsnprintf(out.data(), kept + 1, format, args);
        } catch (const std::bad_alloc&) {
            out.clear();
        }
    }
    va_end(args);
    return out;
}
