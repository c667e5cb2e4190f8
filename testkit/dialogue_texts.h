// What the dialogue must show, spelled out again here rather than taken from
// the program, so that a wrong text in the program cannot make a test pass.
#pragma once

#include <string>

#include "dialogue_literals.h"
#include "homepage.h"

const std::string banner = LONGADD_BANNER_BEFORE LONGADD_HOMEPAGE LONGADD_BANNER_AFTER;
const std::string first_prompt = LONGADD_FIRST_PROMPT;
const std::string prompts = banner + first_prompt + LONGADD_SECOND_PROMPT;

inline std::string result_line(const std::string &digits)
{
    return LONGADD_RESULT_LEAD + digits + LONGADD_RESULT_END;
}

inline std::string too_long_line(int which)
{
    return "longadd: number " + std::to_string(which) + " is longer than 99 characters\n";
}

inline std::string non_digits_line(int which)
{
    return "longadd: number " + std::to_string(which) +
           " holds characters other than digits; the sum shown is not the sum of what was typed\n";
}
