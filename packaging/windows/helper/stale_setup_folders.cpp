// Removing the private folders that elevated runs killed before their end
// left in Program Files (setup_folders.h decides which).

#include <cwchar>

#include <windows.h>

#include "install_target.h"
#include "path_text.h"
#include "setup_folders.h"

namespace {

// Every entry of folder (its files and its folders, one level down and the
// next), relative to it, to visit(relative, full, is_folder) until it says
// false; false when one did or the folder could not be read.
template <typename Visit> bool each_entry(const wchar_t *folder, const wchar_t *inside, Visit visit)
{
    static path_buffer pattern;
    if (std::swprintf(pattern, path_capacity + 1, L"%ls%ls%ls\\*", folder, inside[0] != L'\0' ? L"\\" : L"", inside) <
        0) {
        return false;
    }
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool all = true;
    do {
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) {
            continue;
        }
        path_buffer relative;
        if (std::swprintf(relative, path_capacity + 1, L"%ls%ls%ls", inside, inside[0] != L'\0' ? L"\\" : L"",
                          found.cFileName) < 0) {
            all = false;
            break;
        }
        all = visit(relative, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (all && FindNextFileW(search, &found));
    FindClose(search);
    return all;
}

// Whether folder holds only what a setup folder holds (a link is never
// followed: it is something else).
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
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return nothing_to_do;
    }
    helper_status status = nothing_to_do;
    do {
        const bool plain_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (!plain_folder || !is_setup_folder_name(found.cFileName) ||
            std::swprintf(folder, path_capacity + 1, L"%ls\\%ls", program_files, found.cFileName) < 0 ||
            same_name(folder, own) || same_name(folder, running)) {
            continue;
        }
        if (holds_only_setup_entries(folder)) {
            remove_setup_folder(folder);
            status = done;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return status;
}
