#include "long_add.h"

#include <assert.h>

namespace {

// Puts each digit character of text at its own position in digits (0 for any
// other character: codes 128 to 255 are not digits either) and counts them.
// Without a branch, so that the compiler can take many positions at once.
int32_t extract_digits(const number_buffer &text, digit_array &digits)
{
    int32_t count = 0;
    for (int i = 0; i < capacity; ++i) {
        const int32_t value = static_cast<unsigned char>(text[i]) - '0';
        const int32_t is_digit = value >= 0 && value <= 9;
        digits[i] = is_digit * value;
        count += is_digit;
    }
    return count;
}

void exchange(int32_t &x, int32_t &y)
{
    const int32_t kept = x;
    x = y;
    y = kept;
}

}  // namespace

long_sum add_long(const number_buffer &a, const number_buffer &b)
{
    digit_array a2;
    digit_array b2;
    digit_array bjaded = {};
    long_sum sum = {};

    int32_t lena = extract_digits(a, a2);
    int32_t lenb = extract_digits(b, b2);
    // A terminator within the positions leaves room for at most 99 digits,
    // so every index below, up to the larger count, stays inside the arrays.
    assert(lena < capacity && lenb < capacity);

    // Make a2 the longer number. lenb + 1 positions move: the digits and the
    // terminator's 0 that follows them.
    if (lenb > lena) {
        for (int32_t i = 0; i <= lenb; ++i) {
            exchange(a2[i], b2[i]);
        }
        exchange(lena, lenb);
    }

    // Line the shorter number's last digit up under the longer one's.
    const int32_t diff = lena - lenb;
    assert(diff >= 0);
    for (int32_t i = diff; i <= lena; ++i) {
        bjaded[i] = b2[i - diff];
    }

    // Schoolbook addition from one past the last digit up to the first.
    int32_t carry = 0;
    for (int32_t i = lena; i >= 0; --i) {
        sum.c[i] = a2[i] + bjaded[i] + carry;
        carry = 0;
        if (sum.c[i] > 9) {
            carry = 1;
            sum.c[i] -= 10;
        }
        assert(sum.c[i] >= 0 && sum.c[i] <= 9);
    }
    assert((carry & 1) == carry);

    sum.lena = lena;
    sum.carry = carry;
    return sum;
}
