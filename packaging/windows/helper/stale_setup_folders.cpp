// Removing the private folders that elevated runs killed before their end
// left in Program Files (setup_folders.h decides which).

#include <cwchar>

#include <windows.h>

#include "install_target.h"
#include "path_text.h"
#include "setup_folders.h"

namespace {

// Each entry FindFirstFileW finds for pattern, but "." and "..", to
// visit(found) until it says false; false when one did or none could be
// read.
template <typename Visit> bool for_each_found(const wchar_t *pattern, Visit visit)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool all = true;
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0) {
            all = visit(found);
        }
    } while (all && FindNextFileW(search, &found));
    FindClose(search);
    return all;
}

// Every entry of the folder inside (relative to folder; "" for folder
// itself), as its path relative to folder, to visit(relative, is_folder)
// until it says false; false when one did, when the folder could not be
// read, or at a link (a junction, a symbolic link), which is never
// followed.
template <typename Visit> bool each_entry(const wchar_t *folder, const wchar_t *inside, Visit visit)
{
    static path_buffer pattern;
    const wchar_t *separator = inside[0] != L'\0' ? L"\\" : L"";
    if (std::swprintf(pattern, path_capacity + 1, L"%ls%ls%ls\\*", folder, separator, inside) < 0) {
        return false;
    }
    return for_each_found(pattern, [&](const WIN32_FIND_DATAW &found) {
        path_buffer relative;
        return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
               std::swprintf(relative, path_capacity + 1, L"%ls%ls%ls", inside, separator, found.cFileName) >= 0 &&
               visit(relative, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    });
}

// Whether folder holds only what a setup folder holds (a link in it is
// something else).
bool holds_only_setup_entries(const wchar_t *folder)
{
    return each_entry(folder, L"", [&](const wchar_t *relative, bool is_folder) {
        if (!is_setup_entry(relative, is_folder)) {
            return false;
        }
        return !is_folder || each_entry(folder, relative, [](const wchar_t *inner, bool inner_is_folder) {
            return is_setup_entry(inner, inner_is_folder);
        });
    });
}

// Deletes what holds_only_setup_entries found, files first, then the
// folders; what cannot go (in use) stays, and the folder with it.
void remove_setup_folder(const wchar_t *folder)
{
    static path_buffer full;
    each_entry(folder, L"", [&](const wchar_t *relative, bool is_folder) {
        if (is_folder) {
            each_entry(folder, relative, [&](const wchar_t *inner, bool) {
                std::swprintf(full, path_capacity + 1, L"%ls\\%ls", folder, inner);
                DeleteFileW(full);
                return true;
            });
            std::swprintf(full, path_capacity + 1, L"%ls\\%ls", folder, relative);
            RemoveDirectoryW(full);
        } else {
            std::swprintf(full, path_capacity + 1, L"%ls\\%ls", folder, relative);
            DeleteFileW(full);
        }
        return true;
    });
    RemoveDirectoryW(folder);
}

}  // namespace

helper_status remove_stale_setup_folders(const wchar_t *program_files, const wchar_t *own, const wchar_t *running)
{
    static path_buffer pattern, folder;
    if (std::swprintf(pattern, path_capacity + 1, L"%ls\\longadd setup *", program_files) < 0) {
        return failed;
    }
    helper_status status = nothing_to_do;
    for_each_found(pattern, [&](const WIN32_FIND_DATAW &found) {
        const bool plain_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (plain_folder && is_setup_folder_name(found.cFileName) &&
            std::swprintf(folder, path_capacity + 1, L"%ls\\%ls", program_files, found.cFileName) >= 0 &&
            !same_name(folder, own) && !same_name(folder, running) && holds_only_setup_entries(folder)) {
            remove_setup_folder(folder);
            status = done;
        }
        return true;
    });
    return status;
}
