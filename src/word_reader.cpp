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

// The stream, with the few bytes read ahead to look for a byte-order mark
// handed out first.
struct source {
    std::FILE *in;
    int ahead[3];
    int count;
    int at;
};

int take(source &from)
{
    return from.at < from.count ? from.ahead[from.at++] : std::getc(from.in);
}

// Reads as much of a UTF-8 byte-order mark, as Windows editors write at the
// start of a file, as is there. A whole mark is dropped; the bytes of a part
// of one stay ahead as ordinary characters.
void read_byte_order_mark(source &from)
{
    const int mark[] = {0xef, 0xbb, 0xbf};
    while (from.count < 3) {
        const int ch = std::getc(from.in);
        from.ahead[from.count++] = ch;
        if (ch != mark[from.count - 1]) {
            return;
        }
    }
    from.count = 0;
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
    source from = {input.in, {}, 0, 0};
    if (!input.started) {
        input.started = true;
        read_byte_order_mark(from);
    }
    int ch = take(from);
    while (is_space(ch)) {
        ch = take(from);
    }

    const int longest = capacity - 1;
    int length = 0;
    while (!ends_word(ch) && length < longest) {
        word[length++] = static_cast<char>(ch);
        ch = take(from);
    }
    word[length] = '\0';

    if (!ends_word(ch)) {
        return word_status::too_long;  // the 100th character: the rest is not read
    }
    if (ch == EOF && std::ferror(input.in)) {
        input.exhausted = true;
        return word_status::unreadable;
    }
    if (ch != EOF) {
        std::ungetc(ch, input.in);
    }
    if (length == 0 || ch == EOF) {
        input.exhausted = true;
    }
    return word_status::stored;
}
