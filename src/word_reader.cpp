#include "word_reader.h"

#include "char_reading.h"

namespace {

bool is_space(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool ends_word(int ch)
{
    return ch == EOF || ch == '\0' || is_space(ch);
}

// Reads a UTF-8 byte-order mark at the very start of the input, as Windows
// editors write one, and the character after it. A whole mark is dropped.
// The bytes of a mark broken off are ordinary characters: they go to the
// start of word, and their count is returned.
int read_byte_order_mark(FILE *in, number_buffer &word, int &ch)
{
    const int mark[] = {0xef, 0xbb, 0xbf};
    int matched = 0;
    ch = next_char(in);
    while (matched < 3 && ch == mark[matched]) {
        ++matched;
        ch = next_char(in);
    }
    if (matched == 3) {
        return 0;
    }
    for (int i = 0; i < matched; ++i) {
        word[i] = static_cast<char>(mark[i]);
    }
    return matched;
}

}  // namespace

word_status read_word(word_input &input, number_buffer &word)
{
    word[0] = '\0';
    if (input.exhausted) {
        return word_status::stored;
    }
    fflush(input.out);

    // Each character is taken once; the one that ends the word is put back.
    int length = 0;
    int ch = 0;
    if (input.started) {
        ch = next_char(input.in);
    } else {
        input.started = true;
        length = read_byte_order_mark(input.in, word, ch);
    }
    while (length == 0 && is_space(ch)) {
        ch = next_char(input.in);
    }

    const int longest = capacity - 1;
    while (!ends_word(ch) && length < longest) {
        word[length++] = static_cast<char>(ch);
        ch = next_char(input.in);
    }
    word[length] = '\0';

    if (!ends_word(ch)) {
        return word_status::too_long;  // the 100th character: the rest is not read
    }
    if (ch == EOF && ferror(input.in)) {
        input.exhausted = true;
        return word_status::unreadable;
    }
    if (ch != EOF) {
        ungetc(ch, input.in);
    }
    if (length == 0 || ch == EOF) {
        input.exhausted = true;
    }
    return word_status::stored;
}
