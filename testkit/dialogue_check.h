// Checks one whole dialogue on arbitrary input bytes against an independent
// model of how the input splits into words and GMP's sum of digit words.
#pragma once

#include <cstddef>
#include <string>

// Returns what is wrong with the dialogue's output for this input, or an
// empty string when it is right.
std::string check_dialogue(const unsigned char *data, std::size_t size);

// The sum of two words of digits as longadd shows it, worked out with GMP:
// as wide as the longer word, its leading zeros kept.
std::string reference_sum(const std::string &a, const std::string &b);
