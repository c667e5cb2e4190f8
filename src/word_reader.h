// Reads white-space-delimited words from a C stream into number buffers.
#pragma once

#include <cstdio>

#include "long_add.h"

struct word_input {
    std::FILE *in;
    std::FILE *out;          // flushed before each wait for input, so the prompt shows
    bool exhausted = false;  // input ended, or a word came back empty: no more waiting
};

enum class word_status { stored, too_long };

// Skips leading white space and stores the next word in word, NUL-terminated.
// The character that ends the word stays unread. A word longer than 99
// characters is consumed to its end and refused; nothing is ever written
// beyond the buffer's positions.
word_status read_word(word_input &input, number_buffer &word);
