/*
 * Tests the dialogue from outside, through C++ streams: the exact bytes and status for a table of
 * inputs, the moments at which it waits for input, and its answer to output that fails. The
 * waiting test ties two stream buffers together: screen_buffer shows text only once it is flushed,
 * and typed_input copies that screen when the reader runs out of characters. A prompt left
 * unflushed therefore appears as a difference in the recorded screens.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "dialogue.h"
#include "homepage.h"

namespace {

// Must stay above prompts, which is built from it when the program starts.
const std::string banner = "\n\t\t\t\t " LONGADD_HOMEPAGE " \n\n\n\n ";
const std::string prompts = banner + "enter Long number 1 :  enter Long number 2 : ";

std::string result_line(const std::string &digits)
{
    return "\n     " + digits + "\n\n";
}

struct dialogue_case {
    const char *name;
    std::string input;
    std::string out;
    std::string err;
    int status;
};

TEST(Dialogue, WritesExactlyTheseBytes)
{
    const std::string long_word(100, '7');
    const std::string word99(99, '9');
    // The rows with a NUL give std::string a length, since a bare literal would be cut at the NUL:
    // 7 counts 12, the NUL, a space, 34 and the newline. Two words of 99 nines give a sum of 100
    // digits: the carry as 1, then 98 nines and an 8.
    const dialogue_case cases[] = {
        {"main path", "123\n456\n", prompts + result_line("579"), "", 0},
        {"two words on one line", "12 34\n", prompts + result_line("46"), "", 0},
        {"empty lines before a word", "\n\n \t\r\n123\r\n\n\v\f456\n", prompts + result_line("579"), "", 0},
        {"input ends at the first prompt", "", prompts + result_line(""), "", 0},
        {"only white space", " \n\n", prompts + result_line(""), "", 0},
        {"input ends at the second prompt", "123\n", prompts + result_line("123"), "", 0},
        {"input ends inside the first word", "123", prompts + result_line("123"), "", 0},
        {"a NUL ends the word and the input", std::string("12\0 34\n", 7), prompts + result_line("12"), "", 0},
        {"a NUL before any word", std::string(" \0 12 34\n", 9), prompts + result_line(""), "", 0},
        {"non-digits kept in place", "1x2 0\n", prompts + result_line("10"), "", 0},
        {"carry shown as a leading 1", "999 1\n", prompts + result_line("1000"), "", 0},
        {"99 characters then the end", word99 + " " + word99, prompts + result_line("1" + std::string(98, '9') + "8"), "", 0},
        {"first number too long", long_word + " 1\n", banner + "enter Long number 1 : ",
         "longadd: number 1 is longer than 99 characters\n", 1},
        {"second number too long", "1\n" + long_word + "\n", prompts,
         "longadd: number 2 is longer than 99 characters\n", 1},
        {"too long up to the end of input", std::string(5000, '1'), banner + "enter Long number 1 : ",
         "longadd: number 1 is longer than 99 characters\n", 1},
    };
    for (const dialogue_case &test : cases) {
        SCOPED_TRACE(test.name);
        std::istringstream in(test.input);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(run_dialogue(in, out, err), test.status);
        EXPECT_EQ(out.str(), test.out);
        EXPECT_EQ(err.str(), test.err);
    }
}

// Output that reaches the screen only when flushed, as at a console.
class screen_buffer : public std::stringbuf {
public:
    std::string screen;

protected:
    int sync() override
    {
        // Adds what was written since the last flush, then empties the buffer so that the next
        // flush does not show it twice.
        screen += str();
        str("");
        return 0;
    }
};

// Input typed in one go: notes what the screen showed each time the reader
// had to wait for more, and counts the waits after it has reported the end.
class typed_input : public std::streambuf {
public:
    // Keeps only a reference to the screen, which must outlive this object; the test declares the
    // screen first.
    typed_input(std::string text, const screen_buffer &shown) : text_(std::move(text)), shown_(shown) {}

    std::string screens_seen;
    int waits_after_end = 0;

protected:
    int_type underflow() override
    {
        // The buffer's end of input does not stop further calls: a reader that asks again comes
        // back here, and is counted instead of noted in screens_seen.
        if (end_reported_) {
            ++waits_after_end;
            return traits_type::eof();
        }
        // Noted before any characters are handed out, so this is what a user would see while the
        // dialogue waits.
        screens_seen += "[" + shown_.screen + "]";
        // Empty text must give the end at once; otherwise text_[0], the string's terminator, would
        // be delivered as a typed character.
        if (handed_out_ || text_.empty()) {
            end_reported_ = true;
            return traits_type::eof();
        }
        handed_out_ = true;
        // The whole text becomes readable in one step, so the next call comes only when it is used
        // up: for 12 34 that is after the 4, with no wait between the words.
        setg(text_.data(), text_.data(), text_.data() + text_.size());
        return traits_type::to_int_type(text_[0]);
    }

private:
    std::string text_;
    const screen_buffer &shown_;
    bool handed_out_ = false;
    bool end_reported_ = false;
};

struct waiting_case {
    std::string typed;
    std::string screens_seen;  // what the screen showed at each wait for input
    std::string digits;
};

TEST(Dialogue, ThePromptIsOnTheScreenAtEachWaitAndNoWaitFollowsTheEnd)
{
    const waiting_case cases[] = {
        // The first read waits at the first prompt, the second at the end of 34.
        {"12 34", "[" + banner + "enter Long number 1 : ][" + prompts + "]", "46"},
        // Input that ends at once: the second read must not wait again.
        {"", "[" + banner + "enter Long number 1 : ]", ""},
    };
    for (const waiting_case &test : cases) {
        SCOPED_TRACE("typed \"" + test.typed + "\"");
        screen_buffer screen;
        typed_input typed(test.typed, screen);
        std::istream in(&typed);
        std::ostream out(&screen);
        std::ostringstream err;
        EXPECT_EQ(run_dialogue(in, out, err), 0);
        EXPECT_EQ(typed.screens_seen, test.screens_seen);
        EXPECT_EQ(typed.waits_after_end, 0);
        // Compares the flushed screen, not what was written: a result still unflushed on return
        // would fail here.
        EXPECT_EQ(screen.screen, prompts + result_line(test.digits));
    }
}

// Output that cannot be written, as on a full disk.
class full_disk : public std::streambuf {
protected:
    // No put area is set, so the first character written comes here, and the end-of-file value
    // makes the output stream bad.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Dialogue, ReportsOutputThatCannotBeWritten)
{
    full_disk disk;
    std::istringstream in("123 456\n");
    std::ostream out(&disk);
    std::ostringstream err;
    // The input is two valid numbers, so the status of 1 comes from the output alone; err is a
    // separate stream that still works.
    EXPECT_EQ(run_dialogue(in, out, err), 1);
    EXPECT_EQ(err.str(), "longadd: cannot write the output\n");
}

}  // namespace
