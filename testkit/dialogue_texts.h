// What the dialogue must show, spelled out again here rather than taken from
// the program, so that a wrong text in the program cannot make a test pass.
#pragma once

#include <string>

#include "homepage.h"

const std::string banner = "\n\t\t\t\t " LONGADD_HOMEPAGE " \n\n\n\n ";
const std::string first_prompt = "enter Long number 1 : ";
const std::string prompts = banner + first_prompt + " enter Long number 2 : ";

inline std::string result_line(const std::string &digits)
{
    return "\n     " + digits + "\n\n";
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
