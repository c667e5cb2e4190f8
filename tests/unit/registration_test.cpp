// Which folder the registration of each release's install names.

#include <string>

#include <gtest/gtest.h>

#include "registration.h"

namespace {

// Feeds pairs of InstallLocation and UninstallString texts to registered_folder and checks both
// the registered_by it returns and the folder it writes into the caller's buffer. The first test
// walks a table with room to spare; the second asks for folders too long for the buffer, where the
// answer must be none. The tests share no state, so their order does not matter.
TEST(Registration, TheFolderOfEachReleasesRegistration)
{
    const struct {
        const wchar_t *install_location;
        const wchar_t *uninstall_string;
        registered_by expected;
        const wchar_t *folder;
    } rows[] = {
        // Since the second release: InstallLocation, whatever UninstallString says.
        {L"C:\\Program Files\\longadd", L"\"C:\\Program Files\\longadd\\Uninstall.exe\"",
         registered_by::install_location, L"C:\\Program Files\\longadd"},
        {L"C:\\Tools\\longadd\\", L"", registered_by::install_location, L"C:\\Tools\\longadd"},
        {L"C:\\Tools\\longadd", L"\"D:\\elsewhere\\Uninstall.exe\"", registered_by::install_location,
         L"C:\\Tools\\longadd"},
        {L"longadd", L"", registered_by::none, nullptr},
        // The first release: none, and the folder of its uninstaller, quoted or not.
        {L"", L"\"C:\\Program Files\\longadd\\Uninstall.exe\"", registered_by::uninstall_string,
         L"C:\\Program Files\\longadd"},
        {L"", L"C:\\Tools\\longadd\\UNINSTALL.EXE", registered_by::uninstall_string, L"C:\\Tools\\longadd"},
        {L"", L"\"C:\\Tools\\longadd\\Uninstall.exe\" /S", registered_by::none, nullptr},
        {L"", L"\"C:\\Tools\\longadd\\other.exe\"", registered_by::none, nullptr},
        {L"", L"\\Uninstall.exe", registered_by::none, nullptr},
        {L"", L"\"", registered_by::none, nullptr},
        {L"", L"", registered_by::none, nullptr},
    };
    for (const auto &row : rows) {
        // Starts with a text no row expects, so a call that names the right source but writes no
        // folder still fails the comparison below.
        wchar_t folder[1024] = L"(untouched)";
        const registered_by found =
            registered_folder(row.install_location, row.uninstall_string, folder, sizeof folder / sizeof folder[0]);
        EXPECT_EQ(static_cast<int>(found), static_cast<int>(row.expected)) << std::wstring(row.uninstall_string).c_str();
        // What a none row leaves in the buffer is not checked, and a wrong source is reported
        // once, not twice.
        if (row.folder != nullptr && found == row.expected) {
            EXPECT_EQ(std::wstring(folder), row.folder);
        }
    }
}

TEST(Registration, AFolderThatDoesNotFitIsNoneRatherThanCut)
{
    // Room for 15 characters and the NUL; the folder in the next two calls has 24.
    wchar_t folder[16] = L"(untouched)";
    EXPECT_EQ(static_cast<int>(registered_folder(L"C:\\Program Files\\longadd", L"", folder,
                                                 sizeof folder / sizeof folder[0])),
              static_cast<int>(registered_by::none));
    // The same folder by way of UninstallString, so both sources are held to the buffer's size.
    EXPECT_EQ(static_cast<int>(registered_folder(L"", L"\"C:\\Program Files\\longadd\\Uninstall.exe\"", folder,
                                                 sizeof folder / sizeof folder[0])),
              static_cast<int>(registered_by::none));
    // An uninstaller's path longer than any folder Windows takes.
    const std::wstring too_long = L"C:\\" + std::wstring(40000, L'x') + L"\\Uninstall.exe";
    // Left unset because only the return value is looked at.
    wchar_t wide[1024];
    EXPECT_EQ(static_cast<int>(registered_folder(L"", too_long.c_str(), wide, sizeof wide / sizeof wide[0])),
              static_cast<int>(registered_by::none));
}

}  // namespace
