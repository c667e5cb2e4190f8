// PATH entries found, added and removed on a fixed buffer.

#include "path_list.h"

#include <cassert>
#include <cwchar>

#include <windows.h>

namespace {

std::size_t without_trailing_backslash(const wchar_t *text, std::size_t length)
{
    return length > 0 && text[length - 1] == L'\\' ? length - 1 : length;
}

// Finds the last entry naming folder: where it starts and how long it is.
bool find_last_entry(const path_value &path, const wchar_t *folder, std::size_t folder_length, std::size_t *start,
                     std::size_t *length)
{
    bool found = false;
    std::size_t entry_start = 0;
    for (std::size_t i = 0; i <= path.length; ++i) {
        if (i == path.length || path.text[i] == L';') {
            if (same_folder(&path.text[entry_start], i - entry_start, folder, folder_length)) {
                *start = entry_start;
                *length = i - entry_start;
                found = true;
            }
            entry_start = i + 1;
        }
    }
    return found;
}

}  // namespace

bool same_folder(const wchar_t *entry, std::size_t entry_length, const wchar_t *folder, std::size_t folder_length)
{
    entry_length = without_trailing_backslash(entry, entry_length);
    folder_length = without_trailing_backslash(folder, folder_length);
    // An empty entry names no folder.
    return entry_length > 0 && entry_length == folder_length &&
           CompareStringOrdinal(entry, static_cast<int>(entry_length), folder, static_cast<int>(folder_length), TRUE) ==
               CSTR_EQUAL;
}

bool has_entry(const path_value &path, const wchar_t *folder, std::size_t folder_length)
{
    std::size_t start = 0;
    std::size_t length = 0;
    return find_last_entry(path, folder, folder_length, &start, &length);
}

bool append_entry(path_value &path, const wchar_t *folder, std::size_t folder_length)
{
    assert(path.length <= path_capacity && path.text[path.length] == L'\0');
    const std::size_t separator = path.length > 0 ? 1 : 0;
    // Room left, counted so that a full PATH leaves none rather than wrapping.
    const std::size_t room = path_capacity - path.length;
    if (separator > room || folder_length > room - separator) {
        return false;
    }
    if (separator) {
        path.text[path.length++] = L';';
    }
    wmemcpy(&path.text[path.length], folder, folder_length);
    path.length += folder_length;
    path.text[path.length] = L'\0';
    return true;
}

bool remove_entry(path_value &path, const wchar_t *folder, std::size_t folder_length)
{
    assert(path.length <= path_capacity && path.text[path.length] == L'\0');
    std::size_t start = 0;
    std::size_t length = 0;
    if (!find_last_entry(path, folder, folder_length, &start, &length)) {
        return false;
    }
    // The entry and one separator: the one before it, or, for the first
    // entry, the one after it (none when it is the only entry).
    std::size_t cut_start = start;
    std::size_t cut_end = start + length;
    if (start > 0) {
        --cut_start;
    } else if (cut_end < path.length) {
        ++cut_end;
    }
    wmemmove(&path.text[cut_start], &path.text[cut_end], path.length - cut_end + 1);  // with the NUL
    path.length -= cut_end - cut_start;
    return true;
}
