#include "dialogue.h"

#include "homepage.h"
#include "long_add.h"
#include "word_reader.h"

namespace {

const char banner[] = "\n\t\t\t\t " LONGADD_HOMEPAGE " \n\n\n\n ";
const char first_prompt[] = "enter Long number 1 : ";
const char second_prompt[] = " enter Long number 2 : ";
const char result_lead[] = "\n     ";
const char result_end[] = "\n\n";

void fill_with_spaces(number_buffer &buffer)
{
    for (char &position : buffer) {
        position = ' ';
    }
}

// The digits go out in one write, not one stream call each. Each c[i] is one
// digit, so its character is its decimal form.
void write_sum(FILE *out, const long_sum &sum)
{
    char digits[1 + capacity];
    int length = 0;
    if (sum.carry > 0) {
        digits[length++] = static_cast<char>('0' + sum.carry);
    }
    for (int32_t i = 0; i < sum.lena; ++i) {
        digits[length++] = static_cast<char>('0' + sum.c[i]);
    }
    fputs(result_lead, out);
    fwrite(digits, 1, static_cast<size_t>(length), out);
    fputs(result_end, out);
}

// Flushes out; a failed write anywhere in the dialogue turns into status 1.
int finish(FILE *out, FILE *err, int status)
{
    if (fflush(out) != 0 || ferror(out)) {
        fputs("longadd: cannot write the output\n", err);
        return 1;
    }
    return status;
}

// Ends the dialogue without a sum when a number could not be read whole.
int refuse_number(FILE *out, FILE *err, word_status status, int which)
{
    const int exit_status = finish(out, err, 1);  // the prompts go ahead of the message on a shared console
    if (status == word_status::too_long) {
        fprintf(err, "longadd: number %d is longer than %d characters\n", which, capacity - 1);
    } else {
        fputs("longadd: cannot read the input\n", err);
    }
    return exit_status;
}

bool holds_only_digits(const number_buffer &number)
{
    for (int i = 0; number[i] != '\0'; ++i) {
        if (number[i] < '0' || number[i] > '9') {
            return false;
        }
    }
    return true;
}

// Characters that are not digits count as nothing in the sum, which then is
// not the sum of what was typed: say so, ahead of the result line, after the
// prompts, which share the screen.
void warn_about_non_digits(FILE *out, FILE *err, const number_buffer &a, const number_buffer &b)
{
    const number_buffer *numbers[] = {&a, &b};
    for (int which = 1; which <= 2; ++which) {
        if (!holds_only_digits(*numbers[which - 1])) {
            fflush(out);
            fprintf(err,
                    "longadd: number %d holds characters other than digits; the sum shown is not the sum "
                    "of what was typed\n",
                    which);
        }
    }
}

}  // namespace

int run_dialogue(FILE *in, FILE *out, FILE *err)
{
    number_buffer a;
    number_buffer b;
    fill_with_spaces(a);
    fill_with_spaces(b);
    word_input input{in, out};

    fputs(banner, out);
    fputs(first_prompt, out);
    word_status status = read_word(input, a);
    if (status != word_status::stored) {
        return refuse_number(out, err, status, 1);
    }
    fputs(second_prompt, out);
    status = read_word(input, b);
    if (status != word_status::stored) {
        return refuse_number(out, err, status, 2);
    }

    warn_about_non_digits(out, err, a, b);
    write_sum(out, add_long(a, b));
    return finish(out, err, 0);
}
