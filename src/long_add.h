// Long decimal addition on fixed-size arrays of digits.
#pragma once

#include <stdint.h>

// Every buffer and digit array has this many positions: a typed number of at
// most 99 characters plus its terminator, or a sum of up to 100 digits.
constexpr int capacity = 100;

// One typed word, NUL-terminated, every unwritten position a space.
using number_buffer = char[capacity];

// One decimal digit (0 to 9) per position, most significant first.
using digit_array = int32_t[capacity];

struct long_sum {
    digit_array c;  // the sum digits; c[0] to c[lena - 1] are shown
    int32_t lena;   // how many digits of c to show
    int32_t carry;  // the carry out of the top digit, 0 or 1; shown as a leading 1
};

// Adds the digits typed in a and b. Both must hold a NUL terminator within
// their positions, so that neither has more than 99 digit characters; a
// debug build asserts this, and that the carry is 0 or 1 and every digit of
// c is 0 to 9.
long_sum add_long(const number_buffer &a, const number_buffer &b);
