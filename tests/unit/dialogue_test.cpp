/*
 * Runs the whole dialogue on C streams and compares its status and the exact bytes it wrote to the
 * output and error streams. Most inputs stand in one table; the other tests look at how far a
 * refused word is read and at streams that fail. Each dialogue_streams closes its streams at the
 * end of its scope, and written_to has to follow run(), because it rewinds the stream it reads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "c_stream.h"
#include "dialogue_texts.h"

namespace {

struct dialogue_case {
    const char *name;
    // Holds its own length, since some inputs contain NUL bytes that would end a C string.
    std::string input;
    std::string out;
    std::string err;
    int status;
};

TEST(Dialogue, WritesExactlyTheseBytes)
{
    // One character more than the longest word accepted; word99 is the longest that still fits.
    const std::string long_word(100, '7');
    const std::string word99(99, '9');
    const std::string mark = "\xef\xbb\xbf";  // UTF-8's byte-order mark
    // Non-digits keep their position but are not counted as digits. "1,234" has four digits, so
    // its first four positions count: 1, nothing, 2, 3. Adding 1 at the last of them gives 1024.
    // Inputs with a NUL pass their length explicitly, as the constructor would otherwise stop at
    // the NUL.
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
        {"non-digits kept in place and warned about", "1x2 0\n", prompts + result_line("10"), non_digits_line(1), 0},
        {"a separator in the first number", "1,234 1\n", prompts + result_line("1024"), non_digits_line(1), 0},
        {"a sign in the second number", "3 -5\n", prompts + result_line("3"), non_digits_line(2), 0},
        {"both numbers warned about, in order", "1.5 x3\n", prompts + result_line("10"),
         non_digits_line(1) + non_digits_line(2), 0},
        {"a byte-order mark at the start is skipped", mark + "12\r\n34\r\n", prompts + result_line("46"), "", 0},
        {"a byte-order mark alone", mark, prompts + result_line(""), "", 0},
        {"a byte-order mark later is not a digit", "12 " + mark + "34", prompts + result_line("12"), non_digits_line(2),
         0},
        {"part of a byte-order mark is not a digit", mark.substr(0, 2) + "5 1", prompts + result_line("1"),
         non_digits_line(1), 0},
        {"carry shown as a leading 1", "999 1\n", prompts + result_line("1000"), "", 0},
        {"99 characters then the end", word99 + " " + word99, prompts + result_line("1" + std::string(98, '9') + "8"),
         "", 0},
        {"first number too long", long_word + " 1\n", banner + first_prompt, too_long_line(1), 1},
        {"second number too long", "1\n" + long_word + "\n", prompts, too_long_line(2), 1},
        {"too long up to the end of input", std::string(5000, '1'), banner + first_prompt, too_long_line(1), 1},
    };
    for (const dialogue_case &test : cases) {
        SCOPED_TRACE(test.name);
        dialogue_streams streams(stream_holding(test.input));
        ASSERT_TRUE(streams.opened());
        EXPECT_EQ(streams.run(), test.status);
        EXPECT_EQ(written_to(streams.out), test.out);
        EXPECT_EQ(written_to(streams.err), test.err);
    }
}

// A refused word is read no further than its 100th character, so that input
// that never ends cannot keep the program reading.
TEST(Dialogue, ReadsATooLongWordNoFurtherThanItsHundredthCharacter)
{
    // More digits and a second word follow, so the position afterwards shows where reading
    // stopped, not where the input ended.
    dialogue_streams streams(stream_holding(std::string(5000, '1') + " 2\n"));
    ASSERT_TRUE(streams.opened());
    EXPECT_EQ(streams.run(), 1);
    // ftell counts the characters taken from the stream, not what the C library read ahead into
    // its buffer.
    EXPECT_EQ(std::ftell(streams.in), 100);
}

// A stream whose descriptor is closed fails every read, as a directory or a
// closed standard input does: an error, not the end of the input.
TEST(Dialogue, ReportsInputThatCannotBeRead)
{
    dialogue_streams streams(stream_holding("123 456\n"));
    ASSERT_TRUE(streams.opened());
    close(fileno(streams.in));  // closing the stream later finds its descriptor gone already
    EXPECT_EQ(streams.run(), 1);
    // The first read already fails, so the second prompt and the result line are missing.
    EXPECT_EQ(written_to(streams.out), banner + first_prompt);
    EXPECT_EQ(written_to(streams.err), "longadd: cannot read the input\n");
}

// A stream opened for reading only refuses every write, as a full disk does.
TEST(Dialogue, ReportsOutputThatCannotBeWritten)
{
    const char name[] = "dialogue_test_refused_output.tmp";
    // Creates the file empty, because opening a file for reading fails when it does not exist.
    std::fclose(std::fopen(name, "w"));
    {
        // Only the output refuses writes; errors still go to a temporary file, where the message
        // can be read back. The inner block closes the streams before the file is removed.
        dialogue_streams streams(stream_holding("123 456\n"), std::fopen(name, "r"));
        ASSERT_TRUE(streams.opened());
        EXPECT_EQ(streams.run(), 1);
        EXPECT_EQ(written_to(streams.err), "longadd: cannot write the output\n");
    }
    std::remove(name);
}

}  // namespace
