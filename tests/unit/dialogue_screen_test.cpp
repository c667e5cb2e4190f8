// What a person at a console sees while the dialogue waits for input. The
// streams are glibc's fopencookie streams, so this fixture is not built for
// Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "c_stream.h"
#include "dialogue_texts.h"

namespace {

// Output that reaches the screen only when flushed, as at a console; each
// flush is kept as a piece of its own.
struct screen {
    std::string shown;
    std::string flushes;
};

ssize_t show(void *cookie, const char *data, std::size_t size)
{
    screen &on = *static_cast<screen *>(cookie);
    on.shown.append(data, size);
    on.flushes += "[" + std::string(data, size) + "]";
    return static_cast<ssize_t>(size);
}

// Input typed in one go: notes what the screen showed each time the reader
// had to wait for more, then reports the end.
struct typed_input {
    std::string text;
    const screen &seen;
    std::string screens_seen;
    bool handed_out = false;
};

ssize_t type(void *cookie, char *buffer, std::size_t size)
{
    typed_input &typed = *static_cast<typed_input *>(cookie);
    typed.screens_seen += "[" + typed.seen.shown + "]";
    if (typed.handed_out || typed.text.size() > size) {
        return 0;
    }
    typed.handed_out = true;
    std::memcpy(buffer, typed.text.data(), typed.text.size());
    return static_cast<ssize_t>(typed.text.size());
}

struct waiting_case {
    std::string typed;
    std::string screens_seen;  // what the screen showed at each wait for input
    std::string flushes;       // what each flush put on the screen
    std::string digits;
};

TEST(DialogueScreen, ThePromptIsOnTheScreenAtEachWaitAndNothingIsFlushedAfterTheEnd)
{
    const std::string to_first = banner + first_prompt;
    const std::string second_prompt = prompts.substr(to_first.size());
    const waiting_case cases[] = {
        // The first read waits at the first prompt, the second at the end of 34.
        {"12 34", "[" + to_first + "][" + prompts + "]",
         "[" + to_first + "][" + second_prompt + "][" + result_line("46") + "]", "46"},
        // Input that ends at once: the second read neither waits nor flushes.
        {"", "[" + to_first + "]", "[" + to_first + "][" + second_prompt + result_line("") + "]", ""},
    };
    for (const waiting_case &test : cases) {
        SCOPED_TRACE("typed \"" + test.typed + "\"");
        screen console;
        typed_input typed{test.typed, console, "", false};
        dialogue_streams streams(fopencookie(&typed, "r", cookie_io_functions_t{type, nullptr, nullptr, nullptr}),
                                 fopencookie(&console, "w", cookie_io_functions_t{nullptr, show, nullptr, nullptr}));
        ASSERT_TRUE(streams.opened());
        EXPECT_EQ(streams.run(), 0);
        EXPECT_EQ(typed.screens_seen, test.screens_seen);
        EXPECT_EQ(console.flushes, test.flushes);
        EXPECT_EQ(console.shown, prompts + result_line(test.digits));
    }
}

// Standard output and standard error on one console: the error stream
// unbuffered, as stderr is, so its lines reach the screen at once.
TEST(DialogueScreen, WhenTheInputEndsEarlyThePromptsAreOnTheScreenBeforeTheNonDigitWarning)
{
    screen console;
    typed_input typed{"1x", console, "", false};  // and then the end, at the second prompt
    const cookie_io_functions_t to_screen{nullptr, show, nullptr, nullptr};
    dialogue_streams streams(fopencookie(&typed, "r", cookie_io_functions_t{type, nullptr, nullptr, nullptr}),
                             fopencookie(&console, "w", to_screen), fopencookie(&console, "w", to_screen));
    ASSERT_TRUE(streams.opened());
    ASSERT_EQ(std::setvbuf(streams.err, nullptr, _IONBF, 0), 0);
    EXPECT_EQ(streams.run(), 0);
    const std::string ahead_of_the_sum = prompts + non_digits_line(1);
    EXPECT_EQ(console.shown.substr(0, ahead_of_the_sum.size()), ahead_of_the_sum);
}

}  // namespace
