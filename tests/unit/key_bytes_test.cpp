/*
 * Feeds is_whole_key the bytes of one key press as a terminal sends them, first one byte, then
 * two, up to all of them, and checks at which count the key is reported whole. Esc alone and Esc
 * twice are never whole, because longer keys such as an arrow or Alt+Up begin with the same bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "key_bytes.h"

namespace {

struct key_case {
    const char *name;
    std::string bytes;
    int whole_at;  // the count of bytes at which the key is first whole; 0: never without a pause
};

// Every shorter run of a key's bytes must be waited on, and the whole key never.
TEST(KeyBytes, AKeyIsWholeAtItsLastByteAndNotBefore)
{
    const key_case cases[] = {
        {"a letter", "x", 1},
        {"Enter", "\r", 1},
        {"Ctrl+C", "\x03", 1},
        {"Esc alone: only a pause ends it", "\x1b", 0},
        {"Alt+Esc: only a pause ends it", "\x1b\x1b", 0},
        {"Alt+x", "\x1bx", 2},
        {"an arrow", "\x1b[A", 3},
        {"F5, with a parameter, ends in '~'", "\x1b[15~", 5},
        {"rxvt's Ctrl+Shift+F11 ends in '@', the lowest final byte", "\x1b[23@", 5},
        {"a sequence with an intermediate byte (a space) before its final one", "\x1b[2 q", 5},
        {"Shift+Up, with two parameters", "\x1b[1;2A", 6},
        {"the start of a bracketed paste", "\x1b[200~", 6},
        {"F1 as SS3", "\x1bOP", 3},
        {"Shift+F1 as SS3 with a parameter", "\x1bO2P", 4},
        {"the Linux console's F1", "\x1b[[A", 4},
        {"Alt+Up", "\x1b\x1b[A", 4},
        {"e with an acute accent, two bytes", "\xc3\xa9", 2},
        {"the euro sign, three bytes", "\xe2\x82\xac", 3},
        {"an emoji, four bytes", "\xf0\x9f\x98\x80", 4},
        {"Alt+e with an acute accent", "\x1b\xc3\xa9", 3},
        {"a character broken off by a letter", "\xe2\x82x", 3},
        {"a stray continuation byte", "\x80", 1},
        {"a sequence broken off by a control byte", "\x1b[1\x03", 4},
    };
    for (const key_case &test : cases) {
        // Unsigned, because bytes from 0x80 up, as in UTF-8 characters, would be negative where
        // char is signed.
        const auto *bytes = reinterpret_cast<const unsigned char *>(test.bytes.data());
        const int length = static_cast<int>(test.bytes.size());
        for (int count = 1; count <= length; ++count) {
            // For F5, whole at 5, the counts 1 to 4 must give false and 5 true. A whole_at of 0
            // expects false at every count.
            const bool whole = test.whole_at != 0 && count >= test.whole_at;
            EXPECT_EQ(is_whole_key(bytes, count), whole) << test.name << ", first " << count << " bytes";
        }
    }
}

}  // namespace
