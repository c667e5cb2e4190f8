// Which README.txt, LICENSE.txt and NOTICES.txt are longadd's: this release's bytes, or
// an earlier release's texts beside longadd's own longadd.exe.

#include <string>

#include <gtest/gtest.h>

#include "text_marks.h"

namespace {

text_bytes bytes_of(const std::string &text)
{
    return {reinterpret_cast<const unsigned char *>(text.data()), text.size()};
}

const std::string shipped_readme = "longadd 1.0.1\r\n=============\r\n\r\nlongadd adds two whole numbers.\r\n";
const std::string shipped_licence = "MIT License\r\n\r\nCopyright (c) 2027 The longadd developers\r\n\r\nPermission...\r\n";

struct text_case {
    const wchar_t *name;
    std::string text;
    bool program_is_longadds;  // the folder's longadd.exe carries longadd's version information
    bool longadds;
};

const text_case text_cases[] = {
    // This release's own bytes, whatever the program beside them.
    {L"README.txt", shipped_readme, false, true},
    {L"readme.TXT", shipped_readme, false, true},
    {L"LICENSE.txt", shipped_licence, false, true},
    // An earlier release's README.txt: its heading, beside longadd's program only.
    {L"README.txt", "longadd 1.0.0\r\n=============\r\n\r\nOlder words.\r\n", true, true},
    {L"README.txt", "longadd 1.0.0\n=============\n", true, true},
    {L"README.txt", "longadd 1.0.0\r\n=============\r\n\r\nOlder words.\r\n", false, false},
    {L"README.txt", "longadd 1.0.0\r\n\r\nno underline\r\n", true, false},
    {L"README.txt", "longadd\r\n=======\r\n", true, false},
    {L"README.txt", "longadd 1.0.0-rc1\r\n=================\r\n", true, false},
    {L"README.txt", "longadd notes\r\n=============\r\n", true, false},
    {L"README.txt", "Longadd 1.0.0\r\n=============\r\n", true, false},
    {L"README.txt", "longadd 1.0.0", true, false},
    {L"README.txt", "my own notes\r\n", true, false},
    {L"README.txt", "", true, false},
    // NOTICES.txt: its own bytes, or an earlier release's under the same heading.
    {L"NOTICES.txt", shipped_readme, false, true},
    {L"NOTICES.txt", "longadd 1.0.0\r\n=============\r\n\r\nNotices: older parts\r\n", true, true},
    {L"NOTICES.txt", "longadd 1.0.0\r\n=============\r\n\r\nNotices: older parts\r\n", false, false},
    {L"NOTICES.txt", "Notices of my own\r\n", true, false},
    // An earlier release's LICENSE.txt: the same but for the years.
    {L"LICENSE.txt", "MIT License\r\n\r\nCopyright (c) 2026 The longadd developers\r\n\r\nPermission...\r\n", true, true},
    {L"LICENSE.txt", "MIT License\r\n\r\nCopyright (c) 2026 The longadd developers\r\n\r\nPermission...\r\n", false,
     false},
    {L"LICENSE.txt", "MIT License\r\n\r\nCopyright (c) 202 The longadd developers\r\n\r\nPermission...\r\n", true, false},
    {L"LICENSE.txt", "MIT License\r\n\r\nCopyright (c) 20266 The longadd developers\r\n\r\nPermission...\r\n", true,
     false},
    {L"LICENSE.txt", "MIT License\r\n\r\nCopyright (c) 2026 Someone else\r\n\r\nPermission...\r\n", true, false},
    {L"LICENSE.txt", "MIT License\r\n\r\nCopyright (c) 2026 The longadd developers\r\n", true, false},
    {L"LICENSE.txt", shipped_licence + "and more\r\n", true, false},
    {L"LICENSE.txt", "my own licence\r\n", true, false},
    // No other name is one of longadd's texts, even with the same bytes.
    {L"NOTES.txt", shipped_readme, true, false},
    {L"README.md", shipped_readme, true, false},
};

TEST(TextMarks, LongaddsTextsAreKnownAndNoOthers)
{
    for (const auto &row : text_cases) {
        const std::string &shipped = std::wstring(row.name).find(L'L') == 0 ? shipped_licence : shipped_readme;
        EXPECT_EQ(is_longadds_text(row.name, bytes_of(row.text), bytes_of(shipped), row.program_is_longadds),
                  row.longadds)
            << std::wstring(row.name).c_str() << ": " << row.text << " (program longadd's: " << row.program_is_longadds
            << ")";
    }
}

// A year is four digits of their own: never the last four of a longer
// number, where the shipped text has a longer number too.
TEST(TextMarks, AYearIsNeverPartOfALongerNumber)
{
    const std::string shipped = "MIT License\r\n\r\nCopyright (c) 2027, build 12027\r\n";
    EXPECT_TRUE(is_longadds_text(L"LICENSE.txt", bytes_of("MIT License\r\n\r\nCopyright (c) 2026, build 12027\r\n"),
                                 bytes_of(shipped), true));
    EXPECT_FALSE(is_longadds_text(L"LICENSE.txt", bytes_of("MIT License\r\n\r\nCopyright (c) 2027, build 12026\r\n"),
                                  bytes_of(shipped), true));
}

}  // namespace
