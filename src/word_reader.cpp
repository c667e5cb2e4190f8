#include "word_reader.h"

namespace {

bool is_space(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool ends_word(int ch)
{
    return ch == EOF || ch == '\0' || is_space(ch);
}

}  // namespace

word_status read_word(word_input &input, number_buffer &word)
{
    word[0] = '\0';
    if (input.exhausted) {
        return word_status::stored;
    }
    std::fflush(input.out);

    // Each character is taken once; the one that ends the word is put back.
    int ch = std::getc(input.in);
    while (is_space(ch)) {
        ch = std::getc(input.in);
    }

    const int longest = capacity - 1;
    int length = 0;
    while (!ends_word(ch) && length < longest) {
        word[length++] = static_cast<char>(ch);
        ch = std::getc(input.in);
    }
    word[length] = '\0';

    word_status status = word_status::stored;
    if (!ends_word(ch)) {
        status = word_status::too_long;
        while (!ends_word(ch)) {
            ch = std::getc(input.in);
        }
    }
    if (ch != EOF) {
        std::ungetc(ch, input.in);
    }
    if (length == 0 || ch == EOF) {
        input.exhausted = true;
    }
    return status;
}
