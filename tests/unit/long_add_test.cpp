#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "long_add.h"
#include "number_text.h"

namespace {

struct addition_case {
    std::string a;
    std::string b;
    std::string shown;
    std::int32_t lena;
    std::int32_t carry;
};

const std::string nines99(99, '9');

TEST(AddLong, GivesTheDigitsCountAndCarryOfTheSum)
{
    const addition_case cases[] = {
        {"123", "456", "579", 3, 0},
        {"999", "1", "1000", 3, 1},      // carry out of the top digit
        {"999", "999", "1998", 3, 1},    // equal lengths: nothing exchanged
        {"5", "123", "128", 3, 0},       // second longer: arrays and counts exchanged
        {"7", "99993", "100000", 5, 1},  // carry runs through the whole longer number
        {"007", "5", "012", 3, 0},       // leading zeros kept
        {"0", "0", "0", 1, 0},
        {"", "", "", 0, 0},
        {"", "42", "42", 2, 0},
        {"abc", "12", "12", 2, 0},         // no digits: count 0, then exchanged
        {"1x2", "0", "10", 2, 0},          // the 2 keeps position 2, past the shown digits
        {"1x9", "x9", "11", 2, 0},         // the unshown position still carries into the shown ones
        {"xx99", "123", "123", 3, 0},      // lenb + 1 positions exchanged: the 9 at 3 leaves a2
        {"12+", "5\xb3\xff", "17", 2, 0},  // signs and bytes above 127 are not digits
        {nines99, nines99, "1" + std::string(98, '9') + "8", 99, 1},
        {"1", nines99, "1" + std::string(99, '0'), 99, 1},
        {nines99, "", nines99, 99, 0},
    };
    for (const addition_case &test : cases) {
        SCOPED_TRACE("a=\"" + test.a + "\" b=\"" + test.b + "\"");
        number_buffer a;
        number_buffer b;
        set_number(a, test.a);
        set_number(b, test.b);
        const long_sum sum = add_long(a, b);
        EXPECT_EQ(shown_sum(sum), test.shown);
        EXPECT_EQ(sum.lena, test.lena);
        EXPECT_EQ(sum.carry, test.carry);
        for (std::int32_t i = 0; i < sum.lena; ++i) {
            EXPECT_GE(sum.c[i], 0);
            EXPECT_LE(sum.c[i], 9);
        }
    }
}

// A caller that breaks the promise of a terminator is caught where asserts
// are compiled in (the sanitize build), before any index leaves the arrays.
TEST(AddLongDeathTest, AssertsThatEachNumberFitsItsPositions)
{
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out of this build";
#else
    number_buffer unterminated;
    std::memset(unterminated, '9', capacity);
    number_buffer one;
    set_number(one, "1");
    EXPECT_DEATH(add_long(unterminated, one), "lena < capacity");
    EXPECT_DEATH(add_long(one, unterminated), "lenb < capacity");
#endif
}

}  // namespace
