// Which folders the installer takes, and in which spelling.

#include <string>
#include <utility>

#include <windows.h>

#include <gtest/gtest.h>

#include "install_folder.h"

namespace {

const system_folders system = {L"C:\\windows", L"C:\\Program Files", L"C:\\Program Files (x86)", L"C:\\users",
                               L"D:\\Profiles\\ann"};

// A refused row has nullptr for full, and the test then compares the verdict alone.
struct folder_case {
    const wchar_t *given;
    folder_verdict verdict;
    const wchar_t *full;  // as registered, when usable
};

const folder_case folder_cases[] = {
    {L"C:\\Program Files\\longadd", folder_verdict::usable, L"C:\\Program Files\\longadd"},
    {L"C:\\Tools\\longadd\\", folder_verdict::usable, L"C:\\Tools\\longadd"},
    {L"C:\\dot\\longadd.", folder_verdict::usable, L"C:\\dot\\longadd"},
    {L"C:\\dot\\longadd . .", folder_verdict::usable, L"C:\\dot\\longadd"},
    {L"C:\\dd\\\\longadd", folder_verdict::usable, L"C:\\dd\\longadd"},
    {L"C:\\Tools\\..\\dotdot\\longadd", folder_verdict::usable, L"C:\\dotdot\\longadd"},
    {L"C:/Tools/./longadd", folder_verdict::usable, L"C:\\Tools\\longadd"},
    {L"\\\\server\\share\\longadd", folder_verdict::usable, L"\\\\server\\share\\longadd"},
    {L"C:\\users\\ann\\Tools", folder_verdict::usable, L"C:\\users\\ann\\Tools"},
    {L"C:\\windowsapps\\longadd", folder_verdict::usable, L"C:\\windowsapps\\longadd"},
    {L"C:\\Program Files\\..", folder_verdict::drive_root, nullptr},
    {L"", folder_verdict::not_absolute, nullptr},
    {L"longadd", folder_verdict::not_absolute, nullptr},
    {L"C:longadd", folder_verdict::not_absolute, nullptr},
    {L"\\users\\Public\\longadd", folder_verdict::not_absolute, nullptr},
    {L"\\\\?\\C:\\longadd", folder_verdict::not_absolute, nullptr},
    {L"\\\\.\\C:\\longadd", folder_verdict::not_absolute, nullptr},
    {L"C:\\x;\\users\\Public\\longadd", folder_verdict::bad_character, nullptr},
    {L"C:\\pct%windir%pct\\longadd", folder_verdict::bad_character, nullptr},
    {L"C:\\a\"b\\longadd", folder_verdict::bad_character, nullptr},
    {L"C:\\", folder_verdict::drive_root, nullptr},
    {L"D:", folder_verdict::not_absolute, nullptr},
    {L"\\\\server\\share", folder_verdict::drive_root, nullptr},
    {L"\\\\server\\share\\", folder_verdict::drive_root, nullptr},
    {L"C:\\Windows", folder_verdict::windows, nullptr},
    {L"c:\\WINDOWS\\system32\\longadd", folder_verdict::windows, nullptr},
    {L"C:\\Program Files", folder_verdict::program_files, nullptr},
    {L"C:\\program files (x86)\\", folder_verdict::program_files, nullptr},
    {L"C:\\Users", folder_verdict::profile_root, nullptr},
    {L"C:\\Users\\ann", folder_verdict::profile_root, nullptr},
    {L"C:\\Users\\Public", folder_verdict::profile_root, nullptr},
    {L"D:\\Profiles\\ann\\", folder_verdict::profile_root, nullptr},
};

// Runs the two steps in the order they depend on: full_folder_path brings the given text into one
// spelling, and check_install_folder then judges that spelling against the system folders.
TEST(InstallFolder, EachFolderInOneSpellingOrRefusedWithItsReason)
{
    for (const folder_case &row : folder_cases) {
        wchar_t full[1024];
        // The size is passed in characters, 1024 here, not in bytes.
        folder_verdict verdict = full_folder_path(row.given, full, sizeof full / sizeof full[0]);
        // A refusal by the first step is final: full is read only after a usable verdict, so a
        // refused text never reaches the second check.
        if (verdict == folder_verdict::usable) {
            verdict = check_install_folder(full, system);
        }
        // Compared as ints, so that a failure prints both verdicts as numbers.
        EXPECT_EQ(static_cast<int>(verdict), static_cast<int>(row.verdict)) << std::wstring(row.given).c_str();
        // When a row expected to be usable was refused, the line above has reported it, and full
        // may hold no path to compare.
        if (row.full != nullptr && verdict == folder_verdict::usable) {
            EXPECT_EQ(std::wstring(full), row.full) << std::wstring(row.given).c_str();
        }
    }
}

TEST(InstallFolder, AFolderWhoseFilesPathsWouldReachMaxPathIsRefused)
{
    // C:\ and the folder's name: with "\Uninstall.exe" at most 259 characters, and a NUL.
    const std::wstring longest = L"C:\\" + std::wstring(MAX_PATH - 1 - longest_file_name - 3, L'x');
    // The three rows are the longest folder that fits, the same with one character more, and one
    // with a subfolder that adds 41 characters, a backslash and 40 letters. The last shows that
    // the whole path is counted, not just its first name.
    for (const auto &[folder, verdict] : {std::pair{longest, folder_verdict::usable},
                                          std::pair{longest + L"x", folder_verdict::too_long},
                                          std::pair{longest + L"\\" + std::wstring(40, L'y'), folder_verdict::too_long}}) {
        // These folders are already in their full spelling, so they go to the check without
        // full_folder_path.
        EXPECT_EQ(static_cast<int>(check_install_folder(folder.c_str(), system)), static_cast<int>(verdict))
            << folder.size() << " characters";
    }
}

// Each letter is tried in both cases through both steps, and then the characters that border the
// letter ranges.
TEST(InstallFolder, EveryDriveLetterIsADrive)
{
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        // The lower-case letter is found by its distance from A: for C that is 2, and a + 2 gives
        // c. The cast is needed because the sum is an int, while both elements of the list must be
        // wchar_t.
        for (const wchar_t drive : {letter, static_cast<wchar_t>(letter - L'A' + L'a')}) {
            const std::wstring given = std::wstring(1, drive) + L":\\Tools\\longadd";
            wchar_t full[1024];
            // An ASSERT, because the lines after it read full.
            ASSERT_EQ(static_cast<int>(full_folder_path(given.c_str(), full, sizeof full / sizeof full[0])),
                      static_cast<int>(folder_verdict::usable))
                << std::wstring(given).c_str();
            EXPECT_EQ(static_cast<int>(check_install_folder(full, system)), static_cast<int>(folder_verdict::usable))
                << std::wstring(given).c_str();
            // The root of C:\Tools\longadd counts as the 2 characters of C:, without the backslash
            // behind them.
            EXPECT_EQ(folder_root_length(full), 2u) << std::wstring(given).c_str();
        }
    }
    // @ and [ stand just before A and just after Z, ` and { just around a to z, so a range check
    // that is off by one at either end fails here. The digit is a plain non-letter.
    for (const wchar_t *not_a_drive : {L"@:\\longadd", L"[:\\longadd", L"`:\\longadd", L"{:\\longadd", L"1:\\longadd"}) {
        wchar_t full[1024];
        EXPECT_EQ(static_cast<int>(full_folder_path(not_a_drive, full, sizeof full / sizeof full[0])),
                  static_cast<int>(folder_verdict::not_absolute))
            << std::wstring(not_a_drive).c_str();
    }
}

TEST(InstallFolder, AFolderIsRefusedWhenASystemFolderCouldNotBeNamed)
{
    // Each of them in turn missing, as when Windows' lookup of a known folder fails.
    for (int missing = 0; missing < 5; ++missing) {
        // A fresh copy each turn, so that exactly one field is missing and those cleared in
        // earlier turns are back.
        system_folders partial = system;
        // Pointers to the fields let the loop clear them by index. The loop's bound of 5 must
        // match this array: a field added to system_folders needs an entry here and a higher
        // bound.
        const wchar_t **fields[] = {&partial.windows, &partial.program_files, &partial.program_files_x86,
                                    &partial.profiles, &partial.own_profile};
        *fields[missing] = nullptr;
        // Inside the Windows folder, yet unchecked rather than windows, even in the turns where
        // the Windows folder itself is known: a missing field outweighs a match with another.
        EXPECT_EQ(static_cast<int>(check_install_folder(L"C:\\windows\\longadd", partial)),
                  static_cast<int>(folder_verdict::unchecked))
            << missing;
        // With all five fields known this folder is usable, so the refusal comes from the missing
        // field alone.
        EXPECT_EQ(static_cast<int>(check_install_folder(L"C:\\Tools\\longadd", partial)),
                  static_cast<int>(folder_verdict::unchecked))
            << missing;
    }
}

TEST(InstallFolder, OnlyAFolderInsideProgramFilesKeepsTheAccessListItInherits)
{
    // True means the folder needs an access list of its own. The rows differ from a folder inside
    // Program Files by one thing at a time: the drive, a longer name such as Program Files2, or
    // being Program Files itself.
    const struct {
        const wchar_t *folder;
        bool needs_own;
    } rows[] = {
        {L"C:\\Program Files\\longadd", false},
        {L"c:\\program files (x86)\\Tools\\longadd", false},
        {L"C:\\Program Files", true},  // Program Files itself is not inside it
        {L"C:\\Tools\\longadd", true},
        {L"C:\\longadd", true},
        {L"D:\\Program Files\\longadd", true},
        {L"C:\\Program Files2\\longadd", true},  // a sibling of Program Files, not inside it
        {L"C:\\Program Filesx\\longadd", true},
        {L"C:\\users\\ann\\Tools\\longadd", true},
        {L"\\\\server\\share\\longadd", true},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(needs_own_access_list(row.folder, system), row.needs_own) << std::wstring(row.folder).c_str();
    }
    // Where Windows could not name a Program Files folder, nothing counts as inside it.
    system_folders unnamed = system;
    // The answer falls on the cautious side: the folder gets its own list although its path looks
    // like one in Program Files.
    unnamed.program_files = nullptr;
    EXPECT_TRUE(needs_own_access_list(L"C:\\Program Files\\longadd", unnamed));
    // Restored first, so that only the x86 folder is missing in the second case.
    unnamed = system;
    unnamed.program_files_x86 = nullptr;
    EXPECT_TRUE(needs_own_access_list(L"C:\\Program Files (x86)\\longadd", unnamed));
}

// An install for all users is started by administrators: no folder whose
// owner is one user, such as anything inside a profile.
TEST(InstallFolder, ForAllUsersNothingInsideAProfileIsTaken)
{
    const struct {
        const wchar_t *folder;
        folder_verdict verdict;
    } rows[] = {
        {L"C:\\users\\ann\\Tools\\longadd", folder_verdict::in_a_profile},
        {L"C:\\Users\\Public\\longadd", folder_verdict::in_a_profile},
        {L"C:\\users\\bob\\AppData\\Local\\Programs\\longadd", folder_verdict::in_a_profile},
        {L"D:\\Profiles\\ann\\Programs\\longadd", folder_verdict::in_a_profile},  // the own profile elsewhere
        {L"C:\\users", folder_verdict::profile_root},  // refused as for one user first
        {L"C:\\windows\\longadd", folder_verdict::windows},
        {L"C:\\usersx\\longadd", folder_verdict::usable},  // a sibling of the profiles, not inside them
        {L"C:\\Tools\\longadd", folder_verdict::usable},
        {L"C:\\Program Files\\longadd", folder_verdict::usable},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(static_cast<int>(check_folder_for_all_users(row.folder, system)), static_cast<int>(row.verdict))
            << std::wstring(row.folder).c_str();
        // For the user alone, a folder inside a profile is theirs to use.
        if (row.verdict == folder_verdict::in_a_profile) {
            EXPECT_EQ(static_cast<int>(check_install_folder(row.folder, system)),
                      static_cast<int>(folder_verdict::usable))
                << std::wstring(row.folder).c_str();
        }
    }
}

TEST(InstallFolder, AFullPathThatDoesNotFitIsRefusedNotCut)
{
    const std::wstring deep = L"C:\\toolong\\" + std::wstring(300, L'x');
    wchar_t full[64];
    // A path that does not fit shares its verdict with a relative one, so not_absolute alone does
    // not tell a caller which of the two it was.
    EXPECT_EQ(static_cast<int>(full_folder_path(deep.c_str(), full, sizeof full / sizeof full[0])),
              static_cast<int>(folder_verdict::not_absolute));
}

}  // namespace
