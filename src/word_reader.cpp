#include "word_reader.h"

#include <istream>
#include <ostream>
#include <streambuf>

namespace {

using traits = std::char_traits<char>;

bool is_space(traits::int_type ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool ends_word(traits::int_type ch)
{
    return ch == traits::eof() || ch == '\0' || is_space(ch);
}

}  // namespace

word_status read_word(word_input &input, number_buffer &word)
{
    word[0] = '\0';
    if (input.exhausted) {
        return word_status::stored;
    }
    input.out.flush();

    // Each character is taken once; the one that ends the word is put back.
    std::streambuf &source = *input.in.rdbuf();
    traits::int_type ch = source.sbumpc();
    while (is_space(ch)) {
        ch = source.sbumpc();
    }

    const int longest = capacity - 1;
    int length = 0;
    while (!ends_word(ch) && length < longest) {
        word[length++] = traits::to_char_type(ch);
        ch = source.sbumpc();
    }
    word[length] = '\0';

    word_status status = word_status::stored;
    if (!ends_word(ch)) {
        status = word_status::too_long;
        while (!ends_word(ch)) {
            ch = source.sbumpc();
        }
    }
    if (ch != traits::eof()) {
        source.sputbackc(traits::to_char_type(ch));
    }
    if (length == 0 || ch == traits::eof()) {
        input.exhausted = true;
    }
    return status;
}
