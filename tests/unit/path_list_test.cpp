// The installer's PATH editing: one entry added or taken away, every other
// character of the value as it was.

#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>

#include "path_list.h"
#include "path_reading.h"

namespace {

path_value value;  // 64 KiB, so not on the stack

void set_value(const std::wstring &text)
{
    ASSERT_LE(text.size(), path_capacity);
    wmemcpy(value.text, text.c_str(), text.size() + 1);
    value.length = text.size();
}

std::wstring value_text()
{
    return std::wstring(value.text, value.length);
}

const std::wstring folder = L"C:\\Program Files\\longadd";

bool has(const std::wstring &path, const std::wstring &entry)
{
    set_value(path);
    return has_entry(value, entry.c_str(), entry.size());
}

TEST(PathList, FindsTheFolderInAnySpellingWindowsReads)
{
    EXPECT_TRUE(has(L"C:\\Windows;C:\\Program Files\\longadd", folder));
    EXPECT_TRUE(has(L"c:\\program files\\LONGADD\\;C:\\Windows", folder));
    EXPECT_TRUE(has(L"C:\\Windows;C:\\Program Files\\longadd", folder + L"\\"));
    EXPECT_FALSE(has(L"C:\\Program Files\\longadd2;C:\\Program Files", folder));
    EXPECT_FALSE(has(L"C:\\Program Files\\longadd\\\\", folder));  // two backslashes: another text
    EXPECT_FALSE(has(L";;", folder));
    // In quotes, as cmd.exe reads them, and with slashes for backslashes.
    EXPECT_TRUE(has(L"C:\\Windows;\"C:\\Program Files\\longadd\";C:\\Tools", folder));
    EXPECT_TRUE(has(L"\"c:\\program files\\longadd\\\"", folder));
    EXPECT_TRUE(has(L"C:/Program Files/longadd/", folder));
    EXPECT_TRUE(has(L"\"C:/Program Files\\longadd\"", folder));
    EXPECT_FALSE(has(L"\"C:\\Program Files\\longadd", folder));   // a quote not closed
    EXPECT_FALSE(has(L"\"C:\\Program Files\\longaddx", folder));  // ... is no quote to take off, nor its last
    EXPECT_FALSE(has(L"\"\"", folder));
    EXPECT_FALSE(has(L"C:\\Windows;\";C:\\Tools", folder));  // an entry that is a lone quote
    EXPECT_FALSE(has(L"\"", folder));
    EXPECT_FALSE(has(L"", L""));  // an empty entry names no folder
}

// Windows' reading of an entry, as a table: %LOCALAPPDATA% and %USERPROFILE%
// expanded, an 8.3 name in its long form; anything else it cannot say.
bool read_as_windows(const wchar_t *entry, std::size_t entry_length, wchar_t *out, std::size_t capacity)
{
    static const struct {
        const wchar_t *written;
        const wchar_t *read;
    } readings[] = {
        {L"%LOCALAPPDATA%\\Programs\\longadd", L"C:\\Users\\ann\\AppData\\Local\\Programs\\longadd"},
        {L"%USERPROFILE%\\AppData\\Local\\Programs\\longadd", L"C:\\Users\\ann\\AppData\\Local\\Programs\\longadd"},
        {L"C:\\Users\\ann\\AppData\\Local\\Programs\\LONGAD~1", L"C:\\Users\\ann\\AppData\\Local\\Programs\\longadd"},
        {L"%LOCALAPPDATA%\\Programs\\other", L"C:\\Users\\ann\\AppData\\Local\\Programs\\other"},
    };
    const std::wstring written(entry, entry_length);
    for (const auto &reading : readings) {
        if (written == reading.written && std::wcslen(reading.read) < capacity) {
            std::wcscpy(out, reading.read);
            return true;
        }
    }
    return false;
}

TEST(PathList, AnEntryNamingTheFolderAsWindowsReadsItCountsAsPresent)
{
    const std::wstring mine = L"C:\\Users\\ann\\AppData\\Local\\Programs\\longadd";
    const auto present = [&](const std::wstring &path) {
        set_value(path);
        return has_entry(value, mine.c_str(), mine.size(), read_as_windows);
    };
    EXPECT_TRUE(present(L"C:\\Windows;%LOCALAPPDATA%\\Programs\\longadd"));
    EXPECT_TRUE(present(L"%USERPROFILE%\\AppData\\Local\\Programs\\longadd;C:\\Windows"));
    EXPECT_TRUE(present(L"\"C:\\Users\\ann\\AppData\\Local\\Programs\\LONGAD~1\""));
    EXPECT_FALSE(present(L"C:\\Windows;%LOCALAPPDATA%\\Programs\\other"));
    EXPECT_FALSE(present(L"C:\\Windows;%UNKNOWN%\\longadd;;"));
    // Only an entry that may read otherwise is asked about: each asks Windows to look at the disk.
    static int asked = 0;
    const auto counting = [](const wchar_t *entry, std::size_t entry_length, wchar_t *out, std::size_t capacity) {
        ++asked;
        return read_as_windows(entry, entry_length, out, capacity);
    };
    set_value(L"C:\\Windows;C:\\Tools\\bin;;%SystemRoot%\\system32;C:\\PROGRA~1\\Tool");
    EXPECT_FALSE(has_entry(value, mine.c_str(), mine.size(), counting));
    EXPECT_EQ(asked, 2);
    // Without a reading, only the entry as written counts.
    set_value(L"C:\\Windows;%LOCALAPPDATA%\\Programs\\longadd");
    EXPECT_FALSE(has_entry(value, mine.c_str(), mine.size()));
}

struct edit_case {
    const wchar_t *before;
    const wchar_t *after_append;
};

// Each PATH with the folder appended; removing it again must give the PATH
// back exactly.
const edit_case edit_cases[] = {
    {L"", L"C:\\Program Files\\longadd"},
    {L"C:\\Windows", L"C:\\Windows;C:\\Program Files\\longadd"},
    {L"C:\\Windows;", L"C:\\Windows;;C:\\Program Files\\longadd"},
    {L";;C:\\Windows;;", L";;C:\\Windows;;;C:\\Program Files\\longadd"},
    {L"%SystemRoot%\\system32;%PATHEXT%", L"%SystemRoot%\\system32;%PATHEXT%;C:\\Program Files\\longadd"},
};

TEST(PathList, AnAppendedEntryGoesBehindASeparatorOfItsOwnAndComesOffExactly)
{
    for (const edit_case &row : edit_cases) {
        set_value(row.before);
        ASSERT_TRUE(append_entry(value, folder.c_str(), folder.size()));
        EXPECT_EQ(value_text(), row.after_append);
        EXPECT_EQ(value.text[value.length], L'\0') << "terminated after the append";
        ASSERT_TRUE(remove_entry(value, folder.c_str(), folder.size()));
        EXPECT_EQ(value_text(), row.before);
        EXPECT_EQ(value.text[value.length], L'\0') << "terminated after the removal";
    }
}

TEST(PathList, RemovesTheLastEntryNamingTheFolderWithOneSeparator)
{
    const struct {
        const wchar_t *before;
        const wchar_t *after;
    } rows[] = {
        {L"C:\\Program Files\\longadd;C:\\Windows", L"C:\\Windows"},
        {L"C:\\A;C:\\Program Files\\longadd\\;C:\\B", L"C:\\A;C:\\B"},
        {L"C:\\Program Files\\longadd;C:\\A;c:\\program files\\longadd", L"C:\\Program Files\\longadd;C:\\A"},
        {L"C:\\Program Files\\longadd", L""},
    };
    for (const auto &row : rows) {
        set_value(row.before);
        ASSERT_TRUE(remove_entry(value, folder.c_str(), folder.size()));
        EXPECT_EQ(value_text(), row.after);
    }
    // Only the entry as an append writes it: another spelling is the user's.
    for (const wchar_t *users : {L"C:\\Windows;C:\\Program Files\\longadd2",
                                 L"C:\\Windows;\"C:\\Program Files\\longadd\"", L"C:/Program Files/longadd",
                                 L"C:\\Windows;C:\\Program Files\\longadd/"}) {
        set_value(users);
        EXPECT_FALSE(remove_entry(value, folder.c_str(), folder.size()));
        EXPECT_EQ(value_text(), users);
    }
}

TEST(PathList, AnAppendEndsTheValueWhateverTheBufferHeldBeyondIt)
{
    set_value(L"C:\\Windows");
    // What the buffer held past the value's end before: not a NUL where the new end falls.
    for (std::size_t i = value.length + 1; i < value.length + 2 + folder.size() + 8; ++i) {
        value.text[i] = L'Z';
    }
    ASSERT_TRUE(append_entry(value, folder.c_str(), folder.size()));
    EXPECT_EQ(value.text[value.length], L'\0');
    EXPECT_EQ(std::wstring(value.text), L"C:\\Windows;" + folder);
}

TEST(PathList, AppendsUpToWhatAVariableHoldsAndNotBeyond)
{
    const std::size_t room = 1 + folder.size();  // the separator and the folder
    for (const std::size_t length : {std::size_t{1000}, std::size_t{1023}, std::size_t{1024}, std::size_t{20000},
                                     path_capacity - room - 1, path_capacity - room}) {
        set_value(std::wstring(length, L'x'));
        ASSERT_TRUE(append_entry(value, folder.c_str(), folder.size())) << length;
        EXPECT_EQ(value.length, length + room);
        ASSERT_TRUE(remove_entry(value, folder.c_str(), folder.size())) << length;
        EXPECT_EQ(value_text(), std::wstring(length, L'x'));
    }
    for (const std::size_t length : {path_capacity - room + 1, path_capacity}) {
        set_value(std::wstring(length, L'x'));
        EXPECT_FALSE(append_entry(value, folder.c_str(), folder.size())) << length;
        EXPECT_EQ(value_text(), std::wstring(length, L'x'));
    }
}

// The reading the helper gives has_entry: a short (8.3) name in its long
// form, and %VARIABLES% put in, as Windows reads the entry.
TEST(PathList, AnEntryIsReadInItsLongFormWithItsVariables)
{
    wchar_t temporary[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temporary), 0u);
    const std::wstring folder =
        std::wstring(temporary) + L"longadd reading test " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t short_name[MAX_PATH + 1];
    const DWORD short_length = GetShortPathNameW(folder.c_str(), short_name, MAX_PATH + 1);
    wchar_t read[MAX_PATH + 1];
    const auto reading = [&](const std::wstring &entry) {
        return windows_reading(entry.c_str(), entry.size(), read, MAX_PATH + 1) ? std::wstring(read) : L"(none)";
    };
    EXPECT_GT(short_length, 0u);
    EXPECT_NE(std::wstring(short_name), folder);
    EXPECT_EQ(reading(short_name), folder);
    SetEnvironmentVariableW(L"LONGADD_READING_TEST", temporary);
    EXPECT_EQ(reading(L"%LONGADD_READING_TEST%longadd reading test " + std::to_wstring(GetCurrentProcessId())), folder);
    EXPECT_EQ(reading(L"C:\\no such folder\\longadd"), L"C:\\no such folder\\longadd");  // as written
    // So the folder is found in PATH as Windows reads it.
    set_value(L"C:\\Windows;" + std::wstring(short_name));
    EXPECT_TRUE(has_entry(value, folder.c_str(), folder.size(), windows_reading));
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
