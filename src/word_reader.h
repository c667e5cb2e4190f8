// Reads white-space-delimited words from a C stream into number buffers.
#pragma once

#include <stdio.h>

#include "long_add.h"

struct word_input {
    FILE *in;
    FILE *out;               // flushed before each wait for input, so the prompt shows
    bool exhausted = false;  // input ended, or a word came back empty: no more waiting
    bool started = false;    // something has been read: a byte-order mark counts only at the start
};

enum class word_status { stored, too_long, unreadable };

// Skips leading white space (and a UTF-8 byte-order mark at the very start of
// the input) and stores the next word in word, NUL-terminated. The character
// that ends the word stays unread. A word is refused as soon as its 100th
// character arrives, and the rest of it is left unread; nothing is ever
// written beyond the buffer's positions. A read error, unlike the end of the
// input, gives unreadable.
word_status read_word(word_input &input, number_buffer &word);
