/*
 * Runs the dialogue once in memory and compares its status, output and error text with what a
 * separate reading of the same bytes predicts. The model takes up to two words, settles a word
 * that is too long first, then checks the fixed text around the result, the warnings, the result's
 * width and, for words of digits alone, its exact value. The first mismatch comes back as a
 * message, and the later checks rely on the earlier ones having passed.
 */
#include "dialogue_check.h"

#include <gmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "dialogue.h"
#include "dialogue_texts.h"

namespace {

// Kept apart from capacity in long_add.h: a change of the limit there has to be made here too.
const std::size_t longest_word = 99;

bool is_space(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The next word of text from position at on, as the dialogue is meant to read
// it; ended is set once the input counts as exhausted.
std::string next_word(const std::string &text, std::size_t &at, bool &ended)
{
    if (ended) {
        return "";
    }
    while (at < text.size() && is_space(text[at])) {
        ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && text[at] != '\0' && !is_space(text[at])) {
        ++at;
    }
    // The byte that ended the word is not consumed, so a NUL stays in the way of later words. For
    // "12 34" the first call stops at 2 with ended false, the second at 5, the size, with ended
    // true; "12" alone sets it at once, and the second word is empty.
    ended = at == start || at == text.size();
    return text.substr(start, at - start);
}

bool is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// True for an empty word as well, which therefore draws no warning.
bool digits_only(const std::string &word)
{
    return std::all_of(word.begin(), word.end(), is_digit);
}

std::size_t digit_count(const std::string &word)
{
    return std::count_if(word.begin(), word.end(), is_digit);
}

std::string printable(const std::string &text)
{
    std::ostringstream shown;
    for (const char ch : text) {
        const unsigned char code = static_cast<unsigned char>(ch);
        // The backslash is escaped too, so that \x0a in a message can only mean a newline byte.
        if (code >= 32 && code < 127 && ch != '\\') {
            shown << ch;
        } else {
            shown << "\\x"
                  << "0123456789abcdef"[code >> 4] << "0123456789abcdef"[code & 15];
        }
    }
    return shown.str();
}

// Runs the dialogue on memory streams, which are quick enough for the fuzzer.
int run_in_memory(std::string input, std::string &out, std::string &err)
{
    char *out_text = nullptr;
    char *err_text = nullptr;
    std::size_t out_size = 0;
    std::size_t err_size = 0;
    std::FILE *in = fmemopen(&input[0], input.size(), "r");
    std::FILE *out_stream = open_memstream(&out_text, &out_size);
    std::FILE *err_stream = open_memstream(&err_text, &err_size);
    if (in == nullptr || out_stream == nullptr || err_stream == nullptr) {
        std::abort();
    }
    const int status = run_dialogue(in, out_stream, err_stream);
    std::fclose(in);
    std::fclose(out_stream);
    // The text and size of a memory stream are settled by a flush or close, so they are read only
    // after this; the buffers are then freed here.
    std::fclose(err_stream);
    out.assign(out_text, out_size);
    err.assign(err_text, err_size);
    std::free(out_text);
    std::free(err_text);
    return status;
}

std::string expect_refusal(int status, const std::string &out, const std::string &err, int which,
                           const std::string &shown)
{
    // Output must stop at the prompt of the refused word, with the refusal alone on the error
    // stream.
    if (status != 1 || out != shown || err != too_long_line(which)) {
        return "number " + std::to_string(which) + " too long, but got status " + std::to_string(status) + ", out \"" +
               printable(out) + "\", err \"" + printable(err) + "\"";
    }
    return "";
}

}  // namespace

std::string reference_sum(const std::string &a, const std::string &b)
{
    mpz_t x, y;
    // GMP takes no empty string as a number, so an empty word counts as 0.
    mpz_init_set_str(x, a.empty() ? "0" : a.c_str(), 10);
    mpz_init_set_str(y, b.empty() ? "0" : b.c_str(), 10);
    mpz_add(x, x, y);
    // Two more for a sign and the NUL; the size itself may be one too large in base 10, hence the
    // cut at the NUL.
    std::string sum(mpz_sizeinbase(x, 10) + 2, '\0');
    mpz_get_str(&sum[0], 10, x);
    sum.resize(sum.find('\0'));
    mpz_clears(x, y, nullptr);
    const std::size_t width = std::max(a.size(), b.size());
    if (width == 0) {
        return "";
    }
    // 007 and 05 give 12, padded to 012 for width 3; 99 and 1 give 100, which is already wider
    // than 2 and stays.
    return sum.size() < width ? std::string(width - sum.size(), '0') + sum : sum;
}

std::string check_dialogue(const unsigned char *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::string out;
    std::string err;
    const int status = run_in_memory(input, out, err);

    const std::string byte_order_mark = "\xef\xbb\xbf";
    // Only a whole mark is skipped; the bytes of a partial one belong to the first word.
    std::size_t at = input.compare(0, 3, byte_order_mark) == 0 ? 3 : 0;
    bool ended = false;
    const std::string a = next_word(input, at, ended);
    if (a.size() > longest_word) {
        return expect_refusal(status, out, err, 1, banner + first_prompt);
    }
    const std::string b = next_word(input, at, ended);
    if (b.size() > longest_word) {
        return expect_refusal(status, out, err, 2, prompts);
    }

    const std::string lead = prompts + LONGADD_RESULT_LEAD;
    const std::string end = LONGADD_RESULT_END;
    std::string warnings;
    for (const auto &number : {std::make_pair(1, &a), std::make_pair(2, &b)}) {
        if (!digits_only(*number.second)) {
            warnings += non_digits_line(number.first);
        }
    }
    // The size is tested before the ending is compared: the subtraction could otherwise wrap
    // round, or lead and end share bytes.
    if (status != 0 || err != warnings || out.size() < lead.size() + end.size() ||
        out.compare(0, lead.size(), lead) != 0 || out.compare(out.size() - end.size(), end.size(), end) != 0) {
        return "wrong form: status " + std::to_string(status) + ", out \"" + printable(out) + "\", err \"" +
               printable(err) + "\"";
    }
    const std::string shown = out.substr(lead.size(), out.size() - lead.size() - end.size());
    // Digits count wherever they stand: 1a2 and 45 give width 2, so two digits may be shown, or
    // three with the carry's 1 in front.
    const std::size_t width = std::max(digit_count(a), digit_count(b));
    if (!digits_only(shown) || (shown.size() != width && shown.size() != width + 1) ||
        (shown.size() == width + 1 && shown[0] != '1')) {
        return "result \"" + printable(shown) + "\" is not a sum of width " + std::to_string(width);
    }
    // With other characters in a word, only the form checked above counts.
    if (digits_only(a) && digits_only(b)) {
        const std::string expected = reference_sum(a, b);
        if (shown != expected) {
            return "\"" + a + "\" + \"" + b + "\" showed " + shown + ", not " + expected;
        }
    }
    return "";
}
