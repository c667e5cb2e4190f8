#include "setup_folders.h"

#include <cwchar>

#include "path_text.h"

bool is_setup_folder_name(const wchar_t *name)
{
    const wchar_t prefix[] = L"longadd setup ";
    const std::size_t prefix_length = sizeof prefix / sizeof prefix[0] - 1;
    // Compared over the prefix's length only once the name is longer: a
    // shorter one would be read past its end.
    if (std::wcslen(name) <= prefix_length || !same_name(name, prefix_length, prefix, prefix_length)) {
        return false;
    }
    for (const wchar_t *digit = name + prefix_length; *digit != L'\0'; ++digit) {
        if (*digit < L'0' || *digit > L'9') {
            return false;
        }
    }
    return true;
}

bool is_setup_entry(const wchar_t *relative, bool is_folder)
{
    if (is_folder) {
        return same_name(relative, L"shipped");
    }
    // The plug-ins the scripts call, the wizard's picture, the helper and its
    // answer, and the uninstaller's copy its relay starts.
    const wchar_t *const files[] = {
        L"System.dll", L"UserInfo.dll", L"nsDialogs.dll",       L"modern-wizard.bmp",    L"install_helper.exe",
        L"result.txt", L"Un.exe",       L"shipped\\README.txt", L"shipped\\LICENSE.txt", L"shipped\\NOTICES.txt"};
    for (const wchar_t *file : files) {
        if (same_name(relative, file)) {
            return true;
        }
    }
    return false;
}
