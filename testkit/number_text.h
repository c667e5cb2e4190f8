// Test helpers: number buffers as the dialogue fills them, and a sum as shown.
#pragma once

#include <cstring>
#include <string>

#include "long_add.h"

inline void set_number(number_buffer &buffer, const std::string &text)
{
    std::memset(buffer, ' ', capacity);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

inline std::string shown_sum(const long_sum &sum)
{
    std::string shown = sum.carry > 0 ? "1" : "";
    for (std::int32_t i = 0; i < sum.lena; ++i) {
        shown += static_cast<char>('0' + sum.c[i]);
    }
    return shown;
}
