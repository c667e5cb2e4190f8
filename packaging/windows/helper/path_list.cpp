// PATH entries found, added and removed on a fixed buffer.

#include "path_list.h"

#include <cassert>
#include <cwchar>

namespace {

// Without one trailing backslash; in any_spelling, as Windows reads an
// entry: also without the quotes around it (cmd.exe drops them), and a
// trailing '/' too.
void strip_entry(const wchar_t **text, std::size_t *length, bool any_spelling)
{
    if (any_spelling && *length >= 2 && (*text)[0] == L'"' && (*text)[*length - 1] == L'"') {
        ++*text;
        *length -= 2;
    }
    const wchar_t last = *length > 0 ? (*text)[*length - 1] : L'\0';
    if (last == L'\\' || (any_spelling && last == L'/')) {
        --*length;
    }
}

// Whether entry is folder ignoring case and one trailing separator; in
// any_spelling, also in quotes and with a slash for a backslash.
bool names_folder(const wchar_t *entry, std::size_t entry_length, const wchar_t *folder, std::size_t folder_length,
                  bool any_spelling)
{
    strip_entry(&entry, &entry_length, any_spelling);
    strip_entry(&folder, &folder_length, any_spelling);
    // An empty entry names no folder.
    if (entry_length == 0 || entry_length != folder_length) {
        return false;
    }
    for (std::size_t i = 0; i < entry_length; ++i) {
        const bool both_separators = any_spelling && is_separator(entry[i]) && is_separator(folder[i]);
        if (!both_separators && !same_name(&entry[i], 1, &folder[i], 1)) {
            return false;
        }
    }
    return true;
}

// Calls visit(start, length) for each entry of path, in order, until it
// returns true; whether one did.
template <typename Visit> bool any_entry(const path_value &path, Visit visit)
{
    std::size_t entry_start = 0;
    for (std::size_t i = 0; i <= path.length; ++i) {
        if (i == path.length || path.text[i] == L';') {
            if (visit(entry_start, i - entry_start)) {
                return true;
            }
            entry_start = i + 1;
        }
    }
    return false;
}

// Finds the last entry naming folder: where it starts and how long it is.
bool find_last_entry(const path_value &path, const wchar_t *folder, std::size_t folder_length, bool any_spelling,
                     std::size_t *start, std::size_t *length)
{
    bool found = false;
    any_entry(path, [&](std::size_t entry_start, std::size_t entry_length) {
        if (names_folder(&path.text[entry_start], entry_length, folder, folder_length, any_spelling)) {
            *start = entry_start;
            *length = entry_length;
            found = true;
        }
        return false;  // on to the last
    });
    return found;
}

}  // namespace

bool same_folder(const wchar_t *entry, std::size_t entry_length, const wchar_t *folder, std::size_t folder_length)
{
    return names_folder(entry, entry_length, folder, folder_length, true);
}

bool has_entry(const path_value &path, const wchar_t *folder, std::size_t folder_length, entry_reading read)
{
    std::size_t start = 0;
    std::size_t length = 0;
    if (find_last_entry(path, folder, folder_length, true, &start, &length)) {
        return true;
    }
    if (read == nullptr) {
        return false;
    }
    static path_buffer reading;
    return any_entry(path, [&](std::size_t entry_start, std::size_t entry_length) {
        // Read as cmd.exe reads it: without its quotes.
        const wchar_t *entry = &path.text[entry_start];
        strip_entry(&entry, &entry_length, true);
        // Only an entry with a %VARIABLE% or an 8.3 name's '~' reads otherwise than it is written,
        // and asking Windows costs a look at the disk for each.
        const bool may_read_otherwise =
            std::wmemchr(entry, L'%', entry_length) != nullptr || std::wmemchr(entry, L'~', entry_length) != nullptr;
        return may_read_otherwise && read(entry, entry_length, reading, path_capacity + 1) &&
               names_folder(reading, std::wcslen(reading), folder, folder_length, true);
    });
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
    // Only the entry as an append wrote it: the user's own spelling stays.
    if (!find_last_entry(path, folder, folder_length, false, &start, &length)) {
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
