/*
 * Turns a folder as given into one full path and judges from its text, not from the disk, whether
 * an install may go there. full_folder_path comes first, because the checks compare and measure
 * its result as it stands. The first verdict other than usable ends a check, and
 * check_folder_for_all_users only narrows what check_install_folder accepts.
 */
#include "install_folder.h"

#include <cwchar>

#include <windows.h>

#include "path_text.h"

namespace {

bool is_drive_letter(wchar_t character)
{
    return (character >= L'A' && character <= L'Z') || (character >= L'a' && character <= L'z');
}

bool names(const wchar_t *a, std::size_t a_length, const wchar_t *b)
{
    return b != nullptr && same_name(a, a_length, b, std::wcslen(b));
}

// Whether full is folder itself or lies inside it.
bool within(const wchar_t *full, const wchar_t *folder)
{
    if (folder == nullptr) {
        return false;
    }
    const std::size_t length = std::wcslen(folder);
    // The length test comes first so that full[length] stays within the string. The character
    // there must end a name: C:\WindowsOld is not within C:\Windows.
    return std::wcslen(full) >= length && same_name(full, length, folder, length) &&
           (full[length] == L'\0' || full[length] == L'\\');
}

}  // namespace

// Counts up to the separator after the root, without it: 2 for C:\Apps, 14 for
// \\server\share\Apps. A share lacking either name gives 0.
std::size_t folder_root_length(const wchar_t *full)
{
    if (is_drive_letter(full[0]) && full[1] == L':') {
        return 2;
    }
    if (full[0] != L'\\' || full[1] != L'\\') {
        return 0;
    }
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) {
        const std::size_t start = i;
        while (full[i] != L'\0' && full[i] != L'\\') {
            ++i;
        }
        if (i == start) {
            return 0;
        }
        if (part == 0) {
            if (full[i] == L'\0') {
                return 0;
            }
            ++i;
        }
    }
    return i;
}

folder_verdict full_folder_path(const wchar_t *folder, wchar_t *full, std::size_t capacity)
{
    // A drive and its root, or a share; never relative to the current
    // folder or drive, and no device path, which skips Windows' own checks.
    const bool on_drive = is_drive_letter(folder[0]) && folder[1] == L':' && is_separator(folder[2]);
    const bool on_share = is_separator(folder[0]) && is_separator(folder[1]) && folder[2] != L'?' &&
                          folder[2] != L'.' && !is_separator(folder[2]);
    if (!on_drive && !on_share) {
        return folder_verdict::not_absolute;
    }
    const DWORD length = GetFullPathNameW(folder, static_cast<DWORD>(capacity), full, nullptr);
    // A buffer too small makes the call return the size it needs, NUL included, so a result of
    // capacity or more means full was not filled.
    if (length == 0 || length >= capacity) {
        return folder_verdict::not_absolute;
    }
    const std::size_t root = folder_root_length(full);
    if (root == 0) {
        return folder_verdict::not_absolute;
    }
    std::size_t end = length;
    while (end > root + 1 && full[end - 1] == L'\\') {
        --end;
    }
    full[end] = L'\0';
    return folder_verdict::usable;
}

folder_verdict check_install_folder(const wchar_t *full, const system_folders &system)
{
    if (std::wcspbrk(full, L";%\"") != nullptr) {
        return folder_verdict::bad_character;
    }
    const std::size_t root = folder_root_length(full);
    if (root == 0) {
        return folder_verdict::not_absolute;
    }
    const std::size_t length = std::wcslen(full);
    if (length <= root + 1) {
        return folder_verdict::drive_root;
    }
    // MAX_PATH (260) counts the NUL: a folder of 245 characters passes with 259, one of 246 is
    // refused.
    if (length + longest_file_name >= MAX_PATH) {
        return folder_verdict::too_long;
    }
    // Must precede the comparisons, where a null folder simply matches nothing and would let its
    // own place through.
    if (system.windows == nullptr || system.program_files == nullptr || system.program_files_x86 == nullptr ||
        system.profiles == nullptr || system.own_profile == nullptr) {
        return folder_verdict::unchecked;
    }
    if (within(full, system.windows)) {
        return folder_verdict::windows;
    }
    if (names(full, length, system.program_files) || names(full, length, system.program_files_x86)) {
        return folder_verdict::program_files;
    }
    // The profiles' folder, a profile in it, or the user's own elsewhere.
    const wchar_t *last = std::wcsrchr(full, L'\\');
    // For C:\Users\NAME the parent is the first 8 characters, C:\Users, so it is refused;
    // C:\Users\NAME\Apps is not. A backslash is sure to be found, as the path goes on past its
    // root.
    const std::size_t parent_length = static_cast<std::size_t>(last - full);
    if (names(full, length, system.profiles) || names(full, parent_length, system.profiles) ||
        names(full, length, system.own_profile)) {
        return folder_verdict::profile_root;
    }
    return folder_verdict::usable;
}

folder_verdict check_folder_for_all_users(const wchar_t *full, const system_folders &system)
{
    const folder_verdict verdict = check_install_folder(full, system);
    if (verdict != folder_verdict::usable) {
        return verdict;
    }
    return within(full, system.profiles) || within(full, system.own_profile) ? folder_verdict::in_a_profile
                                                                             : folder_verdict::usable;
}

bool needs_own_access_list(const wchar_t *full, const system_folders &system)
{
    const std::size_t length = std::wcslen(full);
    // Inside a Program Files folder, not that folder itself (never usable).
    const auto inside = [&](const wchar_t *folder) {
        // A null folder contains nothing, so the answer leans towards giving the install its own
        // list.
        return folder != nullptr && within(full, folder) && length > std::wcslen(folder);
    };
    return !inside(system.program_files) && !inside(system.program_files_x86);
}
