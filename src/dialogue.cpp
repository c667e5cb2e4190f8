#include "dialogue.h"

#include <istream>
#include <ostream>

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
void write_sum(std::ostream &out, const long_sum &sum)
{
    char digits[1 + capacity];
    int length = 0;
    if (sum.carry > 0) {
        digits[length++] = static_cast<char>('0' + sum.carry);
    }
    for (std::int32_t i = 0; i < sum.lena; ++i) {
        digits[length++] = static_cast<char>('0' + sum.c[i]);
    }
    out << result_lead;
    out.write(digits, length);
    out << result_end;
}

// Flushes out; a failed write anywhere in the dialogue turns into status 1.
int finish(std::ostream &out, std::ostream &err, int status)
{
    out.flush();
    if (!out) {
        err << "longadd: cannot write the output\n";
        return 1;
    }
    return status;
}

int refuse_long_number(std::ostream &out, std::ostream &err, int which)
{
    const int status = finish(out, err, 1);  // the prompts go ahead of the message on a shared console
    err << "longadd: number " << which << " is longer than " << capacity - 1 << " characters\n";
    return status;
}

}  // namespace

int run_dialogue(std::istream &in, std::ostream &out, std::ostream &err)
{
    number_buffer a;
    number_buffer b;
    fill_with_spaces(a);
    fill_with_spaces(b);
    word_input input{in, out};

    out << banner << first_prompt;
    if (read_word(input, a) == word_status::too_long) {
        return refuse_long_number(out, err, 1);
    }
    out << second_prompt;
    if (read_word(input, b) == word_status::too_long) {
        return refuse_long_number(out, err, 2);
    }

    write_sum(out, add_long(a, b));
    return finish(out, err, 0);
}
