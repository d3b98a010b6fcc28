// Decimal texts read as atoi reads them, except that values beyond the int range saturate.
#include <gtest/gtest.h>

#include <climits>

#include "util/SaturatedInt.h"

namespace {

TEST(SaturatedIntTest, ReadsAsAtoiAndSaturatesBeyondTheIntRange) {
    const struct {
        const char* szText;
        int nValue;
    } cases[] = {
        {"0", 0},
        {"60", 60},
        {"  -7", -7},
        {"+12abc", 12},
        {"", 0},
        {"abc", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"4294967296", INT_MAX},  // atoi wraps it to 0
        {"-2147483648", INT_MIN},
        {"-4294967297", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(SaturatedAtoi(c.szText), c.nValue) << c.szText;
}

}  // namespace
