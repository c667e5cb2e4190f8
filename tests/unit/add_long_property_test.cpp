/*
 * Checks add_long against reference_sum, which gets the two texts themselves rather than the
 * buffers. One test walks through 20000 consecutive seeds and builds a pair of digit words from
 * each; the other takes fixed pairs at the full width of 99 digits.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dialogue_check.h"
#include "long_add.h"
#include "number_text.h"

namespace {

// A word of 0 to 99 digits; often with leading zeros, sometimes all nines.
std::string random_digits(std::mt19937 &random)
{
    const int length = std::uniform_int_distribution<int>(0, 99)(random);
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    std::string word;
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < length; ++i) {
        if (kind == 0) {
            word += '9';
        } else if (kind == 1 && i < length / 2) {
            word += '0';
        } else {
            word += static_cast<char>('0' + digit(random));
        }
    }
    return word;
}

TEST(AddLongProperty, AgreesWithGmpOnRandomDigitPairs)
{
    const unsigned first_seed = 20261222;
    for (unsigned seed = first_seed; seed < first_seed + 20000; ++seed) {
        // A generator of its own for each seed, so that the seed in the trace is enough to rebuild
        // a failing pair.
        std::mt19937 random(seed);
        std::string x = random_digits(random);
        std::string y = random_digits(random);
        // Even seeds put the longer word in x, odd ones in y: with an odd seed and lengths 5 and
        // 3, 1 != 0 swaps them.
        if ((seed & 1) != (x.size() < y.size())) {
            x.swap(y);  // each of the two longer in turn
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + x + " + " + y);
        number_buffer a;
        number_buffer b;
        set_number(a, x);
        set_number(b, y);
        ASSERT_EQ(shown_sum(add_long(a, b)), reference_sum(x, y));
    }
}

TEST(AddLongProperty, AgreesWithGmpOnTheWidestNumbers)
{
    const std::string nines(99, '9');
    const std::string one_then_zeros = "1" + std::string(98, '0');
    const std::string pairs[][2] = {{nines, nines}, {nines, "1"}, {"1", nines}, {one_then_zeros, nines}};
    for (const auto &pair : pairs) {
        number_buffer a;
        number_buffer b;
        set_number(a, pair[0]);
        set_number(b, pair[1]);
        EXPECT_EQ(shown_sum(add_long(a, b)), reference_sum(pair[0], pair[1]));
    }
}

}  // namespace
